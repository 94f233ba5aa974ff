// korvelan-fit: its work (reporting/fit_command.cpp) on the process's arguments and streams.

#include <iostream>
#include <string_view>
#include <vector>

#include "reporting/fit_command.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return korvelan::fitCommand(args, std::cout, std::cerr);
}
