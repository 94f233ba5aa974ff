#pragma once
// The model file a companion tool works on, read as Model input reads it: the whole file
// first, the records filled only when all of it is a model file the program can hold.

#include <optional>
#include <string>
#include <vector>

#include "formats/data_columns.h"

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

struct DataReading {
    bool read = false;
    // When it was not read, one line: the name and why, as File input says it
    // ("LINE7.DAT: the data file could not be read: line 3 does not hold numbers").
    std::string message;
    // When it was read, what File input would tell besides, one line each: the columns a
    // header chose when they are not the first two, the points left out beyond 1500.
    std::vector<std::string> notes;
};

// A data file read as File input reads one (with the columns of `columns`, or of its header):
// its profile into the records, the table and curve emptied, the span filled from its first
// and last point.
DataReading readData(const std::string& path, const std::optional<ColumnRequest>& columns,
                     Workspace& records);

}  // namespace korvelan::reporting
