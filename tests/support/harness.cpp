/*
 * Gives tests a throwaway working directory, key codes from a script, a full in-process run of the
 * program, and runs of real executables as child processes. Key scripts pass through
 * parseKeyScript, and a script that does not parse throws, so a typo in a test stops it instead of
 * sending the wrong keys. The process half forks, sends the child's output to temporary files and
 * reads them back once the child has ended. The working directory is shared by the whole test
 * process, and children started by runProgram inherit it.
 */
#include "tests/support/harness.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace korvelan::testing {

namespace fs = std::filesystem;

fs::path runDir() {
    return KORVELAN_RUN_DIR;
}

TempWorkDir::TempWorkDir(bool withAssets) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, and the path
    // is taken from that string only afterwards.
    std::string pattern = (fs::temp_directory_path() / "korvelan-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    if (withAssets) {
        for (const char* name : {"ekmod.dkd", "kvtimes.fnt", "kvrom.fnt", "kvbole.fnt"}) {
            fs::copy_file(runDir() / name, dir_ / name);
        }
    }
    // The switch comes after the copying, so a relative run directory still resolves against the
    // old working directory.
    previous_ = fs::current_path();
    fs::current_path(dir_);
}

TempWorkDir::~TempWorkDir() {
    // A destructor must not throw, so both calls report through ec, which is ignored. The
    // directory is left before it is deleted, and nested objects each return to the directory they
    // started from.
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(dir_, ec);
}

void TempWorkDir::write(const std::string& name, std::string_view content) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string TempWorkDir::read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    // A file that cannot be opened reads as an empty string; exists() tells the two cases apart.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempWorkDir::exists(const std::string& name) const {
    return fs::exists(dir_ / name);
}

void TempWorkDir::remove(const std::string& name) const {
    fs::remove(dir_ / name);
}

const ResourcePack& assetResources() {
    // Parsed on the first call and shared afterwards. If the parsing throws, the static stays
    // uninitialised and the next call tries again.
    static const ResourcePack pack = [] {
        std::ifstream in(runDir() / "ekmod.dkd", std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        std::string error;
        auto parsed = parseResources(bytes, &error);
        if (!parsed) throw std::runtime_error("ekmod.dkd of the run directory: " + error);
        return *parsed;
    }();
    return pack;
}

std::vector<int> scriptKeys(std::string_view script) {
    const KeyScriptResult parsed = parseKeyScript(script);
    if (parsed.error) throw std::runtime_error("bad test key script: " + *parsed.error);
    std::vector<int> codes;
    for (const ScriptToken& t : parsed.tokens) {
        if (t.kind == ScriptToken::Shot) throw std::runtime_error("shot in a test key list");
        // A token with the text "ab" and repeat 2 gives 97, 98, 97, 98; a repeat of 0 gives
        // nothing.
        for (std::uint32_t r = 0; r < t.repeat; ++r) {
            if (t.kind == ScriptToken::Key) codes.push_back(t.code);
            // The cast keeps bytes above 127 positive: 0xE9 becomes 233 and not a negative code.
            for (const char c : t.text) codes.push_back(static_cast<unsigned char>(c));
        }
    }
    return codes;
}

void Rig::type(std::string_view script) {
    for (const int code : scriptKeys(script)) keys.push(code);
}

ScriptedRun::ScriptedRun(std::string_view script) {
    KeyScriptResult parsed = parseKeyScript(script);
    if (parsed.error) throw std::runtime_error("bad test key script: " + *parsed.error);
    // The key source must exist before the program that is built on it. Shot tokens are passed on
    // here, while scriptKeys rejects them.
    keys_ = std::make_unique<ScriptKeys>(std::move(parsed.tokens));
    program_ = std::make_unique<Program>(display_, *keys_, printer_, console_, errors_);
}

int ScriptedRun::run(const HandlerTable& handlers) {
    return program_->run(handlers);
}

int countColour(const Framebuffer& fb, int x1, int y1, int x2, int y2, int colour) {
    int count = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) count += fb.get(x, y) == colour ? 1 : 0;
    }
    return count;
}

bool allColour(const Framebuffer& fb, int x1, int y1, int x2, int y2, int colour) {
    // Both corners count, so (0, 0) to (9, 4) needs 10 * 5 = 50 matching pixels.
    return countColour(fb, x1, y1, x2, y2, colour) == (x2 - x1 + 1) * (y2 - y1 + 1);
}

fs::path korvelanBinary() {
    return KORVELAN_BINARY_PATH;
}

ProcessResult runBinary(const std::vector<std::string>& args,
                        const std::vector<std::string>& environment, int timeLimit) {
    return runProgram(korvelanBinary(), args, environment, timeLimit);
}

ProcessResult runProgram(const fs::path& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, int timeLimit) {
    // Output goes through files so that neither stream can fill up and block the child.
    const fs::path outPath =
        fs::temp_directory_path() / ("korvelan-out-" + std::to_string(getpid()));
    const fs::path errPath =
        fs::temp_directory_path() / ("korvelan-err-" + std::to_string(getpid()));
    // The file names were built before the fork, so parent and child agree on them. They carry the
    // parent's process id, so calls within one process must follow one another.
    const pid_t child = fork();
    if (child == 0) {
        std::FILE* out = std::freopen(outPath.c_str(), "w", stdout);
        std::FILE* err = std::freopen(errPath.c_str(), "w", stderr);
        std::FILE* in = std::freopen("/dev/null", "r", stdin);
        // _exit skips the parent's exit handlers and buffered output, which the child holds copies
        // of. Status 127 stands for a child that could not be set up or executed.
        if (!out || !err || !in) _exit(127);
        for (const std::string& entry : environment) {
            // Only the first '=' splits, so "A=b=c" sets A to "b=c".
            const auto eq = entry.find('=');
            if (eq == std::string::npos) {
                unsetenv(entry.c_str());
            } else {
                setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
            }
        }
        std::vector<char*> argv;
        std::string binary = program.string();
        argv.push_back(binary.data());
        // execv takes pointers to writable characters, so the arguments are copied into strings
        // that live until the call.
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ProcessResult result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimit);
    // With WNOHANG waitpid returns 0 while the child runs, which keeps the polling going. Without
    // a limit it blocks until the child ends, and the body is not entered.
    while (waitpid(child, &status, timeLimit > 0 ? WNOHANG : 0) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            result.timedOut = true;
            kill(child, SIGKILL);
            // The killed child is still waited for, which collects its status and leaves no
            // zombie.
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Follows the shell's convention: exit code 3 stays 3, and death by signal 11 becomes 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream out(outPath), err(errPath);
    result.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

}  // namespace korvelan::testing
