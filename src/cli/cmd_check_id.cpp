#include "cli/cmd_check_id.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "cli/exit_codes.h"
#include "cli/line_reader.h"
#include "cli/out_buffer.h"
#include "cli/today_option.h"
#include "data/text/text_codec.h"
#include "validation/peopleid.h"

namespace zor {

namespace {

// Longest result line: status, the longest message, both forms, the date, the
// sex code, five tabs and the newline.
constexpr std::size_t kMaxResultLine = 5 + 24 + 15 + 18 + 10 + 1 + 6;

// The whole result line of a fault that sets nothing, one per fault.
std::string_view plainFaultLine(IdFault f) {
    static const std::string kLines[] = {
        "",
        "fault\t" + std::string(idFaultMessage(IdFault::Length)) + "\t\t\t\t\n",
        "fault\t" + std::string(idFaultMessage(IdFault::Format)) + "\t\t\t\t\n",
        "fault\t" + std::string(idFaultMessage(IdFault::BirthFormat)) + "\t\t\t\t\n",
        "fault\t" + std::string(idFaultMessage(IdFault::BirthRange)) + "\t\t\t\t\n",
    };
    return kLines[static_cast<int>(f)];
}

// Result lines are written straight into the output block with fixed-size
// copies: this runs once per input line.
void putResult(OutBuffer& out, std::string_view line, const Date& today) {
    out.reserve(kMaxResultLine);
    if (line == "<NULL>") {
        out.put("null\t\t\t\t\t\n");
        return;
    }
    // A line that is not UTF-8 cannot be a number at all.
    if (!isValidUtf8(line)) {
        out.put(plainFaultLine(IdFault::Format));
        return;
    }
    const IdCheck r = checkPresentPeopleId(line, today);
    if (r.valid()) {
        constexpr std::size_t kSize = 4 + 15 + 1 + 18 + 1 + 10 + 1 + 1 + 1;
        char* p = out.claim(kSize);
        std::memcpy(p, "ok\t\t", 4);
        std::memcpy(p + 4, r.id15, 15);
        p[19] = '\t';
        std::memcpy(p + 20, r.id18, 18);
        p[38] = '\t';
        writeIsoDay(p + 39, r.birthday);
        p[49] = '\t';
        p[50] = r.sex;
        p[51] = '\n';
    } else if (r.fault == IdFault::CheckChar) {
        static const std::string kHead =
            "fault\t" + std::string(idFaultMessage(IdFault::CheckChar)) + "\t\t\t";
        out.put(kHead);
        char* p = out.claim(13);
        writeIsoDay(p, r.birthday);
        p[10] = '\t';
        p[11] = r.sex;
        p[12] = '\n';
    } else {
        out.put(plainFaultLine(r.fault));
    }
}

}  // namespace

const char* CheckIdCommand::description() const {
    return "检查标准输入中的身份证号（每行一个，\"<NULL>\" 表示空值），每行输出：\n"
           "状态(ok/fault/null) 提示 15位号码 18位号码 出生日期 性别，以制表符分隔";
}

void CheckIdCommand::configure(CLI::App& sub) { addTodayOption(sub, today_); }

int CheckIdCommand::run(CliIo& io) {
    const Date today = todayFromOption(today_);
    OutBuffer out(io.out);
    LineReader reader(io.in);
    reader.onBeforeRead([&out] { out.flush(); });
    std::string_view line;
    while (reader.next(line)) putResult(out, line, today);
    out.flush();
    if (reader.failed()) {
        io.err << "zor-cli check-id: 读取标准输入失败\n";
        return kExitUsage;
    }
    if (!io.out) {
        io.err << "zor-cli check-id: 写入标准输出失败\n";
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace zor
