// Key scripts: any text either parses into tokens whose keys are valid codes or gives one
// error line naming a line of the text; playing the tokens never fails but by running out.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/keys.h"
#include "devices/keyscript.h"

using namespace korvelan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    KeyScriptResult result = parseKeyScript(text);
    if (result.error) {
        if (!result.tokens.empty() || result.error->rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    for (const ScriptToken& t : result.tokens) {
        if (t.repeat < 1 || t.repeat > MaxRepeat) std::abort();
        if (t.kind == ScriptToken::Key && (t.code < 0 || t.code > key::MaxCode)) std::abort();
        if (t.kind == ScriptToken::Text && t.text.empty()) std::abort();
        // Screenshots would write files; the fuzzer only plays keys.
        if (t.kind == ScriptToken::Shot) return 0;
    }
    ScriptKeys keys(std::move(result.tokens));
    Framebuffer screen;
    try {
        for (int i = 0; i < 4096; ++i) {
            const int code = keys.nextKey(screen);
            if (code < 0 || code > key::MaxCode) std::abort();
        }
    } catch (const KeysExhausted&) {
    }
    return 0;
}
