#pragma once
// How a read ended, for every reader and every layer above them, and the one
// table of the faults the readers share, each in one wording.
#include <cstdint>
#include <string>
#include <string_view>

namespace zor {

// Faults that more than one reader (or one reader in more than one place)
// reports. A reader's own faults, which name a part, a record or a line,
// stay where they arise.
enum class ReadFault : std::uint8_t {
    OutOfMemory,  // "太大，内存不足"
    CannotOpen,   // the file is missing or not readable
    Empty,        // no byte at all
    TooLarge,     // beyond what the format can address
    Encrypted,    // protected by a password
    NoWorksheet,  // a workbook without any worksheet
    NotText,      // neither a workbook nor text (holds NUL bytes)
    Count,        // not a fault: the size of the table of texts
};

// The operator's words for a fault, to follow the file's name ("文件“…”" + text).
std::string_view faultText(ReadFault fault);

// Added to a refusal of a format zor cannot read: what the operator can do.
inline constexpr std::string_view kSaveAsXlsxHint = "（请在表格程序中另存为 xlsx 后再导入）";

struct ReadOutcome {
    // Empty when the read went through. Otherwise the reason in the operator's
    // words: a function given a path names the file in it, one given bytes
    // (a stream, a part) does not.
    std::string fault;
    bool cancelled = false;  // the sink or the progress said stop; not a fault

    static ReadOutcome failed(std::string fault) { return {std::move(fault), false}; }
    static ReadOutcome failed(ReadFault fault) { return failed(std::string(faultText(fault))); }
};

}  // namespace zor
