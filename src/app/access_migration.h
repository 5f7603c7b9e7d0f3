#pragma once
// Taking over the students and departments of an Access database (the
// zor.mdb of an earlier installation): through the same checks as zor-cli
// load, rows the check sets apart written to a workbook with their reasons.
//
// A conversion of the working directory's Access zor.mdb builds the new store
// in a temporary file and only then puts it in place, keeping the Access file
// under a new name: killed at any point, it leaves zor.mdb as it was (and a
// second run starts afresh).
#include <cstddef>
#include <string>

#include "data/text/date.h"

namespace zor {

class Transaction;

struct TakeOverCounts {
    std::size_t students = 0;     // stored
    std::size_t setAside = 0;     // not stored, in the workbook of set-aside rows
    std::size_t departments = 0;  // added to 表2
};

struct TakeOverResult {
    bool ok = false;
    TakeOverCounts counts;
    std::string erroneousPath;  // the workbook of set-aside rows; empty when none
    std::string error;          // why nothing was stored
};

// The students the Access file holds (its student table's rows); -1, with the
// reason in `error`, when it cannot be read.
long countAccessStudents(const std::string& accessPath, std::string& error);

// Reads the Access file, runs the batch check against what `trans` holds,
// sets apart rows missing a required field, and stores the rest with the
// departments missing from 表2, in one transaction. Set-aside rows go with
// their reasons to `erroneousPath`; nothing is stored when that fails.
TakeOverResult takeOverAccess(const std::string& accessPath, Transaction& trans,
                              const std::string& erroneousPath, const Date& today);

// zor-access-YYYYMMDD.mdb in the folder of `databasePath` (with -2, -3, ...
// when that name is taken by another file): where the Access file is kept.
std::string keptAccessPath(const std::string& databasePath, const Date& today);
// zor-access-erroneous-YYYYMMDD.xlsx beside `path`.
std::string setAsideWorkbookPath(const std::string& path, const Date& today);

struct ConversionResult {
    TakeOverResult takeOver;
    std::string keptAs;  // the Access file's new name
};

// Converts the Access database at `databasePath` (the working directory's
// zor.mdb) into the system's own store at the same path.
ConversionResult convertAccessDatabase(const std::string& databasePath, const Date& today);

// What the operator is told after a conversion or a take-over.
std::string takeOverSummary(const TakeOverResult& r, const std::string& keptAs = {});

}  // namespace zor
