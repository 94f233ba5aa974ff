#include "bench/bench_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fielddata/data_file.h"
#include "fielddata/plot.h"
#include "screen/keyscript.h"

namespace korvelan::bench {

namespace fs = std::filesystem;

fs::path runDir() {
    return KORVELAN_RUN_DIR;
}
fs::path programPath() {
    return KORVELAN_BINARY_PATH;
}

WorkDir::WorkDir() {
    std::string pattern = (fs::temp_directory_path() / "korvelan-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    for (const char* name : {"ekmod.dkd", "kvtimes.fnt", "kvrom.fnt", "kvbole.fnt", "LONG.DAT"}) {
        fs::copy_file(runDir() / name, dir_ / name);
    }
    previous_ = fs::current_path();
    fs::current_path(dir_);
}

WorkDir::~WorkDir() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(dir_, ec);
}

namespace {

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

const ResourcePack& resources() {
    static const ResourcePack pack = [] {
        const std::string text = fileText(runDir() / "ekmod.dkd");
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        std::string error;
        auto parsed = parseResources(bytes, &error);
        if (!parsed) throw std::runtime_error("ekmod.dkd of the run directory: " + error);
        return *parsed;
    }();
    return pack;
}

std::vector<int> keysOf(std::string_view script) {
    const KeyScriptResult parsed = parseKeyScript(script);
    if (parsed.error) throw std::runtime_error("bad key script: " + *parsed.error);
    std::vector<int> codes;
    for (const ScriptToken& t : parsed.tokens) {
        for (std::uint32_t r = 0; r < t.repeat; ++r) {
            if (t.kind == ScriptToken::Key) codes.push_back(t.code);
            if (t.kind == ScriptToken::Text) {
                for (const char c : t.text) codes.push_back(static_cast<unsigned char>(c));
            }
        }
    }
    return codes;
}

HeadlessSession::HeadlessSession(std::string_view keyScript)
    : keys(keysOf(keyScript)), session(std::make_unique<Session>(gfx, resources())) {}

void loadDataFile(Session& s, const std::string& name) {
    const DataFileContents data = parseDataFile(fileText(name));
    if (data.status != DataFileContents::Loaded) throw std::runtime_error("cannot load " + name);
    applyDataFile(data, s.profile, s.table, s.curve);
    plotProfile(s);
}

std::string sessionScript() {
    std::string script =
        "Enter                        # the title screen\n"
        "Enter \"LONG.DAT\" Enter       # File input: 1500 points\n";
    // 35 bodies along the profile, spheres, cylinders and sheets in turn, each one arrow
    // step (10 pixels, about 34 m) right of the one before.
    for (int k = 0; k < 35; ++k) {
        script += k == 0 ? "Right*2 " : "Right ";
        switch (k % 3) {
            case 0:
                script += "\"P\" \"40\" Enter \"10\" Enter \"30\" Enter \"y\"\n";
                break;
            case 1:
                script += "\"C\" \"40\" Enter \"10\" Enter \"30\" Enter \"y\"\n";
                break;
            default:
                script += "\"S\" \"50\" Enter \"10\" Enter \"5\" Enter \"45\" Enter \"y\"\n";
        }
    }
    script += "Esc                          # the end of the interpretation run\n";
    script += "Down*2 Enter \"" + std::string(SessionModelFile) + "\" Enter   # Model saving\n";
    script += "Down*3 Enter \"" + std::string(SessionModelFile) +
              "\" Enter Esc  # Model input, its run left at once\n";
    script +=
        "Right Enter \"Benchmark session\" Enter  # Graphic output\n"
        "Down*2 Enter Esc             # Result notes\n"
        "Esc \"y\"                      # the exit question\n";
    return script;
}

}  // namespace korvelan::bench
