// The check of fuzz_access_bytes (fuzz_checks.h).
#include <string>

#include "data/tables/schema.h"
#include "data/text/text_codec.h"
#include "exchange/access/access_students.h"
#include "exchange/student_import.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"

namespace zor::fuzz {

namespace {
// Gives an empty result for a refusal in the expected form. rfind from position 0 can match only
// at the very start, so a path named later in the message does not count.
std::string refusalFault(const std::string& error, const std::string& path) {
    if (error.rfind("文件“" + path + "”", 0) == 0) return {};
    return "a refusal that does not start with the file's name: " + error;
}
}  // namespace

std::string checkAccessBytes(std::string_view input) {
    static const InputFile file("access", ".mdb");
    file.write(input);
    // Other signatures go to the other readers, which have harnesses of their own.
    if (!isAccessDatabaseFile(file.path())) return {};
    const StudentImport imported = importStudentFile(file.path());
    if (!imported.error.empty()) return refusalFault(imported.error, file.path());
    for (std::size_t r = 0; r < imported.rows.size(); ++r) {
        const auto& row = imported.rows[r];
        // The width is checked first because the birth date is then taken by index.
        if (row.size() != col::kStudentCount) return "a row without twelve fields";
        for (const Text& f : row)
            if (f && !isValidUtf8(*f))
                return "a text that is not UTF-8 in row " + std::to_string(r + 1);
        // A null birth date passes; only a text that is present must parse as a day.
        if (const Text& d = row[col::kBirthDate]; d && !parseIsoDay(*d))
            return "a birth date that is no day: " + *d;
    }
    // Reached only when the student import accepted the file; a refusal here is held to the same
    // form.
    const AccessDepartments departments = readAccessDepartments(file.path());
    if (!departments.error.empty()) return refusalFault(departments.error, file.path());
    // The order matters: isBlank is asked only about names already known to be valid UTF-8.
    for (const std::string& name : departments.names)
        if (!isValidUtf8(name) || isBlank(name)) return "a department that is blank or not UTF-8";
    return {};
}

}  // namespace zor::fuzz
