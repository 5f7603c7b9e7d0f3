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
    DuplicateKey,    // a key already stored (by another desk, or twice in one save)
    Busy,            // another desk holds the rows or the file: wait, then try again
    ReadOnly,        // the file, its folder or the database refuses every write
    DiskFull,        // no room left for the database or its journal
    Damaged,         // the file's pages are broken
    NotOurs,         // the file is no database of this system (another program's, or none)
    MissingTable,    // a table the statement names is not there
    ConnectionLost,  // the server stopped, or the network between went down
    Gone,            // the database file is no longer there or cannot be opened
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
inline constexpr std::string_view kConnectionLostMessage =
    "与数据库服务器的连接已中断，未保存任何数据";
inline constexpr std::string_view kNotOursMessage =
    "数据库文件不是本程序的数据库（可能是其他程序的文件），未保存任何数据。";
inline constexpr std::string_view kMissingTableMessage =
    "数据库中缺少本程序的表，未保存任何数据。请换用完整的数据库文件后重新启动程序。";
inline constexpr std::string_view kGoneMessage =
    "数据库文件已不在或无法打开，未保存任何数据。请检查 zor.mdb 后重新启动程序。";

// The operator's words for a fault of the store as a whole (busy, read-only,
// full, damaged, not ours, without its tables, connection lost, gone); empty
// for a fault that belongs to a row.
std::string_view storeFaultMessage(StoreFault fault);

// The same for a read that failed: what could not be read, and why.
std::string_view storeReadFaultMessage(StoreFault fault);

// The reason to show for a statement a store of `dialect` refused: the
// store's words, after the operator's words when the fault is one of the store
// as a whole.
std::string storeFailureText(const SqlDialect& dialect, std::string_view diagnostics);

// A read that failed: the operator's words for its cause, and the driver's
// own words as the details (empty when the text is all there is).
struct ReadFailure {
    std::string text;
    std::string details;
};
ReadFailure storeReadFailure(const SqlDialect& dialect, std::string_view diagnostics);

// A write that failed, in the same shape.
struct WriteFailure {
    std::string text;      // for the operator
    std::string details;   // the driver's words; empty when `text` is all there is
    bool stopped = false;  // the work's progress said stop: nothing was refused
};
// A failure that concerns no particular row: a deletion, a commit, a prepare,
// with diagnostics of a store of `dialect`.
WriteFailure storeWriteFailure(const SqlDialect& dialect, std::string_view diagnostics);

// The driver's diagnostics begin with their SQLSTATE ("[23000] ..."); the
// system's own words (a date that is none, no connection, a stopped read) do not.
inline bool isDriverText(std::string_view text) { return text.starts_with('['); }

}  // namespace zor
