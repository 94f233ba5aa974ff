// Placeholders until the field data actions are written.
#include "fielddata/dialogs.h"
#include "fielddata/file_input.h"
#include "fielddata/model_file.h"
#include "fielddata/plot.h"

namespace korvelan {
void showFileNamePanel(Graphics&) {}
void showPanelMessage(Graphics&, std::string_view) {}
void showPlotMessage(Session&, std::string_view, std::string_view, std::string_view) {}
float mapToPlot(float, float, float, float low, float) { return low; }
void findRange(std::span<const float>, std::int32_t, float&, float&) {}
std::string formatRoundedLabel(float) { return "******  "; }
void drawPlotFrame(Session&) {}
void plotProfile(Session&) {}
void redrawWithModel(Session&) {}
bool fileInput(Session&) { return false; }
void modelSaving(Session&) {}
bool modelInput(Session&) { return false; }
}  // namespace korvelan
