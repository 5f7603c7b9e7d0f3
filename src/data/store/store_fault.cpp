/*
 * Turns a store's diagnostics into words for the operator. The dialect names the fault, and a
 * switch picks the wording for a write or for a read. An empty wording means the fault has no
 * message of its own, and the functions that build the final text then fall back on the
 * diagnostics.
 */
#include "data/store/store_fault.h"

#include "data/store/sql_dialect.h"

namespace zor {

StoreFault faultBySigns(std::string_view diagnostics, std::span<const FaultSign> signs) {
    // The order of `signs` decides, not the order in the text: the first entry found anywhere in
    // the diagnostics wins, so a narrower sign must stand before a broader one.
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
        case StoreFault::NotOurs:
            return kNotOursMessage;
        case StoreFault::MissingTable:
            return kMissingTableMessage;
        case StoreFault::ConnectionLost:
            return kConnectionLostMessage;
        case StoreFault::Gone:
            return kGoneMessage;
        // Both give the empty view, which the callers test for. With no default case, a compiler
        // can warn when a new fault is left out.
        case StoreFault::Other:
        case StoreFault::DuplicateKey:
            break;
    }
    return {};
}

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
            // The write's wording serves here too, since it speaks of reading and not of a save.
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

std::string storeFailureText(const SqlDialect& dialect, std::string_view diagnostics) {
    const std::string_view words = storeFaultMessage(dialect.fault(diagnostics));
    if (words.empty()) return std::string(diagnostics);
    return std::string(words) + "\n" + std::string(diagnostics);
}

ReadFailure storeReadFailure(const SqlDialect& dialect, std::string_view diagnostics) {
    const std::string_view words = storeReadFaultMessage(dialect.fault(diagnostics));
    if (!words.empty()) return {std::string(words), std::string(diagnostics)};
    // The system's own words need no details.
    if (!isDriverText(diagnostics)) return {std::string(diagnostics), {}};
    return {"数据库未能完成读取（原因见详细信息）", std::string(diagnostics)};
}

WriteFailure storeWriteFailure(const SqlDialect& dialect, std::string_view diagnostics) {
    const std::string_view words = storeFaultMessage(dialect.fault(diagnostics));
    // A duplicate key has no words here, so its bracketed diagnostics become details under the
    // general sentence below, while unbracketed text is itself the message and leaves the details
    // empty.
    if (!words.empty()) return {std::string(words), std::string(diagnostics)};
    if (!isDriverText(diagnostics)) return {std::string(diagnostics), {}};
    return {"数据库拒绝了这次写入（原因见详细信息）", std::string(diagnostics)};
}

}  // namespace zor
