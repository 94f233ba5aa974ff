// Placeholders until the model file actions are written.
#include "fielddata/model_file.h"

namespace korvelan {
void modelSaving(Session&) {}
bool modelInput(Session&) {
    return false;
}
}  // namespace korvelan
