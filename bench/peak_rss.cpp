// korvelan-peak-rss OUT PROGRAM [ARG...]: runs the program and writes to OUT its peak resident
// memory (the child's ru_maxrss) and this launcher's own resident memory when it started it,
// both in KiB. A forked child's peak also counts what it held before its exec, its parent's
// resident memory at the fork; a launcher this small keeps that part small, where the
// benchmark program itself would hold megabytes. Exit status: the program's, 127 when it
// could not be run.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long residentKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kib = std::atol(line + 6);
    }
    std::fclose(status);
    return kib;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: korvelan-peak-rss OUT PROGRAM [ARG...]\n");
        return 127;
    }
    const long own = residentKilobytes();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return 127;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) return 127;
    std::fprintf(out, "%ld %ld\n", usage.ru_maxrss, own);
    if (std::fclose(out) != 0) return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
