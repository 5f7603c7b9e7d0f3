#include "cli/cmd_check_id.h"

#include <CLI/CLI.hpp>

#include <istream>
#include <ostream>

#include "cli/line_reader.h"
#include "cli/out_buffer.h"
#include "data/text_codec.h"
#include "validation/peopleid.h"

namespace zor {

namespace {

// Longest result line: status, the longest message, both forms, the date, the
// sex code, five tabs and the newline.
constexpr std::size_t kMaxResultLine = 5 + 24 + 15 + 18 + 10 + 1 + 6;

std::optional<Date> parseDay(std::string_view text) {
    if (text.size() != 10) return std::nullopt;
    return parseIsoDate(text);
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

void putDay(OutBuffer& out, const Date& d) {
    char text[10] = {char('0' + d.year / 1000 % 10),
                     char('0' + d.year / 100 % 10),
                     char('0' + d.year / 10 % 10),
                     char('0' + d.year % 10),
                     '-',
                     char('0' + d.month / 10),
                     char('0' + d.month % 10),
                     '-',
                     char('0' + d.day / 10),
                     char('0' + d.day % 10)};
    out.put(std::string_view(text, sizeof text));
}

void putResult(OutBuffer& out, std::string_view line, const Date& today) {
    out.reserve(kMaxResultLine);
    if (line == "<NULL>") {
        out.put("null\t\t\t\t\t\n");
        return;
    }
    // A line that is not UTF-8 cannot be a number at all.
    if (!isAscii(line) && !isValidUtf8(line)) {
        out.put("fault\t");
        out.put(idFaultMessage(IdFault::Format));
        out.put("\t\t\t\t\n");
        return;
    }
    const IdCheck r = checkPeopleId(line, today);
    out.put(r.valid() ? "ok\t" : "fault\t");
    out.put(idFaultMessage(r.fault));
    out.put('\t');
    if (r.valid()) {
        out.put(r.id15View());
        out.put('\t');
        out.put(r.id18View());
    } else {
        out.put('\t');
    }
    out.put('\t');
    if (r.hasBirth) {
        putDay(out, r.birthday);
        out.put('\t');
        out.put(r.sex);
    } else {
        out.put('\t');
    }
    out.put('\n');
}

}  // namespace

const char* CheckIdCommand::description() const {
    return "检查标准输入中的身份证号（每行一个，\"<NULL>\" 表示空值），每行输出：\n"
           "状态(ok/fault/null) 提示 15位号码 18位号码 出生日期 性别，以制表符分隔";
}

void CheckIdCommand::configure(CLI::App& sub) {
    sub.add_option("--today", today_, "以此日期为今天 (YYYY-MM-DD)，默认为本机日期")
        ->check(CLI::Validator(
            [](std::string& text) {
                return parseDay(text) ? std::string() : "不是有效的日期，应为 YYYY-MM-DD：" + text;
            },
            "YYYY-MM-DD"));
}

int CheckIdCommand::run(CliIo& io) {
    const Date today = today_.empty() ? localToday() : *parseDay(today_);
    OutBuffer out(io.out);
    LineReader reader(io.in);
    reader.onBeforeRead([&out] { out.flush(); });
    std::string_view line;
    while (reader.next(line)) putResult(out, line, today);
    out.flush();
    if (reader.failed()) {
        io.err << "zor-cli check-id: 读取标准输入失败\n";
        return 1;
    }
    if (!io.out) {
        io.err << "zor-cli check-id: 写入标准输出失败\n";
        return 1;
    }
    return 0;
}

}  // namespace zor
