#pragma once
// korvelan-fit's work as a function (fit_command.cpp), so that its command (tools/fit_main.cpp)
// and the page (web/) run the same code.

#include <ostream>
#include <span>
#include <string_view>

namespace korvelan {

// Does what `korvelan-fit ARGS...` does, its report on `out` and its messages on `err`, and
// returns its exit status.
int fitCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace korvelan
