#include "app/menu.h"

namespace korvelan {

const HandlerTable& menuHandlers() {
    static const HandlerTable table{{
        // File: File input, Interpretation, Model saving, Model input
        {nullptr, nullptr, nullptr, nullptr},
        // Print: Graphic output, Result output, Result notes
        {nullptr, nullptr, nullptr, nullptr},
        // Notes: About, Cylinder model, Sheet model, Sphere model
        {nullptr, nullptr, nullptr, nullptr},
    }};
    return table;
}

}  // namespace korvelan
