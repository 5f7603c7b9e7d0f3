#include "data/store_fault.h"

#include "data/sql_dialect.h"

namespace zor {

StoreFault faultBySigns(std::string_view diagnostics, std::span<const FaultSign> signs) {
    for (const FaultSign& s : signs)
        if (diagnostics.find(s.sign) != std::string_view::npos) return s.fault;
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
        case StoreFault::Other:
        case StoreFault::DuplicateKey:
        case StoreFault::MissingTable:
            break;
    }
    return {};
}

std::string storeFailureText(const SqlDialect& dialect, std::string_view diagnostics) {
    const std::string_view words = storeFaultMessage(dialect.fault(diagnostics));
    if (words.empty()) return std::string(diagnostics);
    return std::string(words) + "\n" + std::string(diagnostics);
}

}  // namespace zor
