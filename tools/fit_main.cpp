// korvelan-fit: its work (reporting/fit_command.cpp) on the process's arguments and streams.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "reporting/fit_command.h"

int main(int argc, char** argv) {
    // A standard stream that was closed gets /dev/null opened for reading in its place, so
    // that no file the tool opens takes its number (and the report with it); writing the
    // report there then fails as writing a closed one does.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", O_RDONLY);
            if (opened >= 0 && opened != fd) ::close(opened);
        }
    }
    // A reader that goes away (korvelan-fit ... | head) is a standard output lost, which ends
    // the run with status 1 and removes what it staged, not a signal that leaves files behind.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return korvelan::fitCommand(args, std::cout, std::cerr);
}
