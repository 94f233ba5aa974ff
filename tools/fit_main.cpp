// korvelan-fit: its work (tools/fit.cpp) on the process's arguments and streams.

#include <iostream>
#include <string_view>
#include <vector>

#include "tools/fit_command.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return korvelan::fitCommand(args, std::cout, std::cerr);
}
