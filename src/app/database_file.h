#pragma once
// What the embedded database file is, judged before the driver opens it: the
// driver itself says only "connect failed" for a folder, a file it may not
// read, a link to nothing, or a file of another format.
#include <string>

namespace zor {

enum class DatabaseFileKind {
    Absent,
    Empty,  // an empty SQLite database to the driver
    Sqlite,
    Access,
    Other,
    Directory,
    Unreadable,
    DanglingLink,
};

struct DatabaseFileCheck {
    DatabaseFileKind kind = DatabaseFileKind::Absent;
    // Why the driver cannot open it, ending in what to do ("请…"); empty
    // when it is absent, empty or an SQLite file.
    std::string fault;
};

// Judges the file at `path` by its type and its first bytes.
DatabaseFileCheck checkDatabaseFile(const std::string& path);

}  // namespace zor
