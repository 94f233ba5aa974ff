#pragma once
// The model file a companion tool works on, read as Model input reads it: the whole file
// first, the records filled only when all of it is a model file the program can hold.

#include <string>

#include "records/workspace.h"

namespace korvelan::reporting {

struct ModelReading {
    bool read = false;
    // When it was not read, one line: for a file that cannot be opened, the name and why
    // ("cannot open X.MOD: No such file or directory"); for one that is no model file the
    // program can hold, Model input's own message with the file's name and what was wrong
    // ("BAD.MOD: The format of the file is not true for KORVELAN (line 3: not the numbers
    // expected)").
    std::string message;
    // The first body row with a value written as asterisks (read as 0), or 0.
    int asteriskRow = 0;
};

ModelReading readModel(const std::string& path, Workspace& records);

}  // namespace korvelan::reporting
