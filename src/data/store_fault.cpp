/*
 * Sorts a database's diagnostic text into a StoreFault by searching for fixed marks, and turns
 * that kind into a message. storeFailureText() chains the two steps and keeps the diagnostics
 * beneath the message. Nothing here keeps state, and the searches are case-sensitive.
 */
#include "data/store_fault.h"

#include <array>

namespace zor {

namespace {
bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

template <std::size_t N>
bool holdsAny(std::string_view text, const std::array<std::string_view, N>& parts) {
    for (const auto part : parts)
        if (holds(text, part)) return true;
    return false;
}
}  // namespace

// The first match wins: the bracketed PostgreSQL states are tried before SQLite's wording, so a
// text holding several marks gets the kind tested earliest. Text without a known mark, empty text
// included, is Other.
StoreFault storeFault(std::string_view diagnostics) {
    // PostgreSQL: unique_violation; lock_not_available (lock_timeout),
    // deadlock_detected, serialization_failure.
    if (holds(diagnostics, "[23505]")) return StoreFault::DuplicateKey;
    // The brackets belong to the mark, so the same characters inside a value or a name don't count
    // as a state.
    constexpr std::array<std::string_view, 3> kBusyStates{"[55P03]", "[40P01]", "[40001]"};
    if (holdsAny(diagnostics, kBusyStates)) return StoreFault::Busy;
    // read_only_sql_transaction; disk_full; data_corrupted, index_corrupted; undefined_table.
    if (holds(diagnostics, "[25006]")) return StoreFault::ReadOnly;
    if (holds(diagnostics, "[53100]")) return StoreFault::DiskFull;
    constexpr std::array<std::string_view, 2> kDamagedStates{"[XX001]", "[XX002]"};
    if (holdsAny(diagnostics, kDamagedStates)) return StoreFault::Damaged;
    if (holds(diagnostics, "[42P01]")) return StoreFault::MissingTable;
    // SQLite: the words of SQLITE_CONSTRAINT_PRIMARYKEY / _UNIQUE, and of
    // SQLITE_BUSY / SQLITE_LOCKED once the driver's busy timeout ran out.
    if (holds(diagnostics, "UNIQUE constraint failed") ||
        holds(diagnostics, "PRIMARY KEY must be unique"))
        return StoreFault::DuplicateKey;
    // Neither phrase contains the other, so both are searched for.
    if (holds(diagnostics, "database is locked") || holds(diagnostics, "database table is locked"))
        return StoreFault::Busy;
    // SQLITE_READONLY (a read-only file, or a folder where no journal can be
    // made), SQLITE_FULL, SQLITE_CORRUPT and SQLITE_NOTADB.
    if (holds(diagnostics, "readonly database")) return StoreFault::ReadOnly;
    if (holds(diagnostics, "database or disk is full")) return StoreFault::DiskFull;
    // The second entry is only the tail of SQLite's message, which matches whatever words come
    // before it.
    constexpr std::array<std::string_view, 2> kDamagedWords{"database disk image is malformed",
                                                            "is not a database"};
    if (holdsAny(diagnostics, kDamagedWords)) return StoreFault::Damaged;
    if (holds(diagnostics, "no such table")) return StoreFault::MissingTable;
    return StoreFault::Other;
}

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
        // These kinds have no general message and give an empty view, which storeFailureText()
        // takes as the sign to pass the diagnostics on alone. Naming them instead of using a
        // default lets the compiler warn when a new kind is left out.
        case StoreFault::Other:
        case StoreFault::DuplicateKey:
        case StoreFault::MissingTable:
            break;
    }
    return {};
}

std::string storeFailureText(std::string_view diagnostics) {
    const std::string_view words = storeFaultMessage(storeFault(diagnostics));
    // A text with "[53100]" yields kDiskFullMessage, a line break and the full text; one with
    // "[23505]" comes back unchanged.
    if (words.empty()) return std::string(diagnostics);
    return std::string(words) + "\n" + std::string(diagnostics);
}

}  // namespace zor
