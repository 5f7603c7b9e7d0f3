#include "data/store_fault.h"

#include <array>

namespace zor {

namespace {
bool holds(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
}  // namespace

StoreFault storeFault(std::string_view diagnostics) {
    // PostgreSQL: unique_violation; lock_not_available (lock_timeout),
    // deadlock_detected, serialization_failure.
    if (holds(diagnostics, "[23505]")) return StoreFault::DuplicateKey;
    constexpr std::array<std::string_view, 3> kBusyStates{"[55P03]", "[40P01]", "[40001]"};
    for (const auto state : kBusyStates)
        if (holds(diagnostics, state)) return StoreFault::Busy;
    // SQLite: the words of SQLITE_CONSTRAINT_PRIMARYKEY / _UNIQUE, and of
    // SQLITE_BUSY / SQLITE_LOCKED once the driver's busy timeout ran out.
    if (holds(diagnostics, "UNIQUE constraint failed") ||
        holds(diagnostics, "PRIMARY KEY must be unique"))
        return StoreFault::DuplicateKey;
    if (holds(diagnostics, "database is locked") || holds(diagnostics, "database table is locked"))
        return StoreFault::Busy;
    return StoreFault::Other;
}

std::string storeFailureText(std::string_view diagnostics) {
    if (storeFault(diagnostics) != StoreFault::Busy) return std::string(diagnostics);
    return std::string(kBusyMessage) + "\n" + std::string(diagnostics);
}

}  // namespace zor
