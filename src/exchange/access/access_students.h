#pragma once
// Students and departments from an Access database (.mdb of Access 2000 and
// later, .accdb): the student table is the one holding the twelve student
// columns (by name, or a name the header mapping knows for them), whatever
// it is called; other columns are ignored. Texts come as stored: "" stays an
// empty text apart from NULL, characters outside the BMP stay whole, dates
// are dates.
#include <cstddef>
#include <string>
#include <vector>

#include "exchange/student_import.h"

namespace zor {

// Whether the file starts like an Access database (Jet or ACE).
bool isAccessDatabaseFile(const std::string& path);

// Gives the students of the file to `sink`, in stored order; each row's
// source line is its place in the table (1-based). The fault names the file
// and the fault: a damaged file, or no student table (naming the tables it holds).
ReadOutcome readAccessStudents(const std::string& path, StudentSink& sink,
                               ImportProgress* progress = nullptr);

struct AccessDepartments {
    std::vector<std::string> names;  // in stored order, nulls and blanks left out
    std::string error;               // as for readAccessStudents
};
// The departments of the file's department table (表2, or the one table
// holding just a 系 column); none when it has none.
AccessDepartments readAccessDepartments(const std::string& path);

}  // namespace zor
