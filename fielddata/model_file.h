#pragma once
// The File menu's "Model saving" and "Model input": the model file written and read back.

#include "app/session.h"

namespace korvelan {

void modelSaving(Session& s);
// True when a model was read and drawn, so that the interpretation run follows.
bool modelInput(Session& s);

}  // namespace korvelan
