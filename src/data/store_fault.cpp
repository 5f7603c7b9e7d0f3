/*
 * Sorts the diagnostic text of a failed database call into a StoreFault and turns that fault into
 * words for the operator. Classification is a plain substring search in a fixed order:
 * PostgreSQL's bracketed SQLSTATEs, then the signs of a lost connection, then SQLite's English
 * messages; the first match decides. storeFailureText and storeReadFailure both start from
 * storeFault, but take their wording from storeFaultMessage and storeReadFaultMessage
 * respectively. A fault without wording yields an empty view, and both then fall back on the
 * diagnostics.
 */
#include "data/store_fault.h"

#include <array>

namespace zor {

namespace {
// Case-sensitive, and the part may stand anywhere, so driver prefixes in front of a SQLSTATE do
// not hide it.
bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

template <std::size_t N>
bool holdsAny(std::string_view text, const std::array<std::string_view, N>& parts) {
    for (const auto part : parts)
        if (holds(text, part)) return true;
    return false;
}

// PostgreSQL's SQLSTATEs of a connection that is gone: the class 08
// (connection exception, psqlODBC's 08S01 among them) and the server's own
// shutdown (admin_shutdown, crash_shutdown, cannot_connect_now); and the words
// libpq and psqlODBC use when the socket closed under them.
bool connectionLost(std::string_view diagnostics) {
    // Left without a closing bracket to cover the whole class, "[08S01]" as well as "[08006]". The
    // other states are matched with both brackets, so the same characters elsewhere in a message
    // do not count.
    if (holds(diagnostics, "[08")) return true;
    constexpr std::array<std::string_view, 3> kShutdownStates{"[57P01]", "[57P02]", "[57P03]"};
    if (holdsAny(diagnostics, kShutdownStates)) return true;
    constexpr std::array<std::string_view, 5> kWords{
        "server closed the connection", "no connection to the server", "could not send data",
        "connection dead", "terminating connection"};
    return holdsAny(diagnostics, kWords);
}
}  // namespace

// The order of the tests is their precedence: a text holding both "[40001]" and "terminating
// connection" is Busy, because the connection is considered only after the exact states. A text
// that matches nothing, the empty one included, ends as Other.
StoreFault storeFault(std::string_view diagnostics) {
    // PostgreSQL: unique_violation; lock_not_available (lock_timeout),
    // deadlock_detected, serialization_failure.
    if (holds(diagnostics, "[23505]")) return StoreFault::DuplicateKey;
    constexpr std::array<std::string_view, 3> kBusyStates{"[55P03]", "[40P01]", "[40001]"};
    if (holdsAny(diagnostics, kBusyStates)) return StoreFault::Busy;
    // read_only_sql_transaction; disk_full; data_corrupted, index_corrupted; undefined_table.
    if (holds(diagnostics, "[25006]")) return StoreFault::ReadOnly;
    if (holds(diagnostics, "[53100]")) return StoreFault::DiskFull;
    constexpr std::array<std::string_view, 2> kDamagedStates{"[XX001]", "[XX002]"};
    if (holdsAny(diagnostics, kDamagedStates)) return StoreFault::Damaged;
    if (holds(diagnostics, "[42P01]")) return StoreFault::MissingTable;
    if (connectionLost(diagnostics)) return StoreFault::ConnectionLost;
    // SQLite: the words of SQLITE_CONSTRAINT_PRIMARYKEY / _UNIQUE, and of
    // SQLITE_BUSY / SQLITE_LOCKED once the driver's busy timeout ran out.
    if (holds(diagnostics, "UNIQUE constraint failed") ||
        holds(diagnostics, "PRIMARY KEY must be unique"))
        return StoreFault::DuplicateKey;
    // Two searches are needed, as neither phrase contains the other.
    if (holds(diagnostics, "database is locked") || holds(diagnostics, "database table is locked"))
        return StoreFault::Busy;
    // SQLITE_READONLY (a read-only file, or a folder where no journal can be
    // made), SQLITE_FULL, SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_CANTOPEN and
    // SQLITE_IOERR.
    if (holds(diagnostics, "readonly database")) return StoreFault::ReadOnly;
    if (holds(diagnostics, "database or disk is full")) return StoreFault::DiskFull;
    if (holds(diagnostics, "database disk image is malformed")) return StoreFault::Damaged;
    if (holds(diagnostics, "is not a database")) return StoreFault::NotOurs;
    if (holds(diagnostics, "no such table")) return StoreFault::MissingTable;
    if (holds(diagnostics, "unable to open database file") || holds(diagnostics, "disk I/O error"))
        return StoreFault::Gone;
    return StoreFault::Other;
}

// The switch has no default label, so a compiler that checks switches over enums can point out an
// enumerator added without a decision here.
std::string_view storeFaultMessage(StoreFault fault) {
    switch (fault) {
        case StoreFault::Busy:
            return kBusyMessage;
        case StoreFault::ReadOnly:
            return kReadOnlyMessage;
        case StoreFault::DiskFull:
            return kDiskFullMessage;
        case StoreFault::Damaged:
            return kDamagedMessage;
        case StoreFault::NotOurs:
            return kNotOursMessage;
        case StoreFault::MissingTable:
            return kMissingTableMessage;
        case StoreFault::ConnectionLost:
            return kConnectionLostMessage;
        case StoreFault::Gone:
            return kGoneMessage;
        // These two leave the switch for the empty result, which callers test with empty() before
        // using the words.
        case StoreFault::Other:
        case StoreFault::DuplicateKey:
            break;
    }
    return {};
}

// Reads have their own wording because the write messages speak of data not saved, which would
// mislead after a failed read. Damaged shares its text, which already speaks of reading.
std::string_view storeReadFaultMessage(StoreFault fault) {
    switch (fault) {
        case StoreFault::Busy:
            return "数据库正被其他程序使用，暂时无法读取，请稍后重试。";
        case StoreFault::ReadOnly:
            return "数据库是只读的，无法读取（读取也要在数据库旁建立日志文件时，请检查文件夹的权限"
                   "）。";
        case StoreFault::DiskFull:
            return "磁盘已满，数据库无法读取。请腾出磁盘空间后重试。";
        case StoreFault::Damaged:
            return kDamagedMessage;
        case StoreFault::NotOurs:
            return "数据库文件不是本程序的数据库（可能是其他程序的文件），无法读取。";
        case StoreFault::MissingTable:
            return "数据库中缺少本程序的表，无法读取。请换用完整的数据库文件后重新启动程序。";
        case StoreFault::ConnectionLost:
            return "与数据库服务器的连接已中断，无法读取。请检查网络和服务器后重试。";
        case StoreFault::Gone:
            return "数据库文件已不在或无法打开，无法读取。请检查 zor.mdb 后重新启动程序。";
        case StoreFault::Other:
        case StoreFault::DuplicateKey:
            break;
    }
    return {};
}

std::string storeFailureText(std::string_view diagnostics) {
    const std::string_view words = storeFaultMessage(storeFault(diagnostics));
    // Other and DuplicateKey come here: the diagnostics stand alone, without an empty first line.
    if (words.empty()) return std::string(diagnostics);
    return std::string(words) + "\n" + std::string(diagnostics);
}

// A recognised fault is handled before the leading bracket is looked at, so SQLite's words get the
// operator's sentence even when no bracket precedes them. An unrecognised "[HY000] ..." gets the
// general sentence, with the diagnostics as details.
ReadFailure storeReadFailure(std::string_view diagnostics) {
    const std::string_view words = storeReadFaultMessage(storeFault(diagnostics));
    if (!words.empty()) return {std::string(words), std::string(diagnostics)};
    // The system's own words (no connection, a stopped read) need no details.
    if (!diagnostics.starts_with('[')) return {std::string(diagnostics), {}};
    return {"数据库未能完成读取（原因见详细信息）", std::string(diagnostics)};
}

}  // namespace zor
