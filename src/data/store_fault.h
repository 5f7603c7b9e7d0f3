#pragma once
// What a failed statement means to the operator, whichever store refused it
// (each store's dialect says which fault its diagnostics name).
#include <span>
#include <string>
#include <string_view>

namespace zor {

class SqlDialect;

enum class StoreFault {
    Other,
    DuplicateKey,  // a key already stored (by another desk, or twice in one save)
    Busy,          // another desk holds the rows or the file: wait, then try again
    ReadOnly,      // the file, its folder or the database refuses every write
    DiskFull,      // no room left for the database or its journal
    Damaged,       // the file is no database, or its pages are broken
    MissingTable,  // a table the statement names is not there
};

// A SQLSTATE or words by which a store's diagnostics name a fault.
struct FaultSign {
    StoreFault fault;
    std::string_view sign;
};

// The fault of the first of `signs` the diagnostics hold; Other for none
// (a dialect's reading of its store's diagnostics, SqlDialect::fault).
StoreFault faultBySigns(std::string_view diagnostics, std::span<const FaultSign> signs);

// The words for a busy store: the save was not made, nothing was lost.
inline constexpr std::string_view kBusyMessage =
    "其他操作员正在保存同一批数据，数据库暂时无法写入。未保存任何数据，请稍后重试。";

// The words for a store another program holds when zor starts.
inline constexpr std::string_view kLockedAtStartMessage = "数据库正被其他程序使用，请稍后再试。";
inline constexpr std::string_view kReadOnlyMessage =
    "数据库是只读的（数据库文件或其所在的文件夹不允许写入），无法保存任何数据。";
inline constexpr std::string_view kDiskFullMessage =
    "磁盘已满，数据库无法写入。未保存任何数据，请腾出磁盘空间后重试。";
inline constexpr std::string_view kDamagedMessage =
    "数据库文件已损坏，无法读取。请用 zor-backup 文件夹中的备份替换 zor.mdb 后重新启动程序。";

// The operator's words for a fault of the store as a whole (busy, read-only,
// full, damaged); empty for a fault that belongs to a row or a table.
std::string_view storeFaultMessage(StoreFault fault);

// The reason to show for a statement a store of `dialect` refused: the
// store's words, after the operator's words when the fault is one of the store
// as a whole.
std::string storeFailureText(const SqlDialect& dialect, std::string_view diagnostics);

}  // namespace zor
