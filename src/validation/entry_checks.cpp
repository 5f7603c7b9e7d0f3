#include "validation/entry_checks.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

#include "data/tables/schema.h"
#include "data/text/text_codec.h"
#include "validation/peopleid.h"

namespace zor {

long longOfText(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<long>(value);
}

namespace {

// `count` characters of UTF-8 text from character `first` (0-based); a byte that
// is not a continuation byte starts a character, so invalid bytes count one each.
std::string_view characters(std::string_view s, std::size_t first, std::size_t count) {
    std::size_t pos = 0, index = 0, begin = s.size();
    for (; pos < s.size(); ++pos) {
        if (isUtf8Continuation(s[pos])) continue;
        if (index == first) begin = pos;
        if (index == first + count) break;
        ++index;
    }
    if (begin > s.size() || begin >= pos) return {};
    return s.substr(begin, pos - begin);
}

// Commas, full stops, question and exclamation marks, double quotes and slashes
// break the files the names travel in. Only the ASCII characters are meant: the
// full-width "，" is a different character and passes. None of these bytes can
// occur inside a multi-byte character, so a byte scan finds exactly them.
bool hasForbiddenNameCharacter(std::string_view name) {
    return name.find_first_of(",.?!\"/") != std::string_view::npos;
}

// Six digits, year (1900..2900) then month; only month 0 is caught on the low
// side, as the rule has always been. Length counted in GBK bytes.
bool isYearMonthWrong(std::string_view data) {
    const long year = longOfText(characters(data, 0, 4));
    const long month = longOfText(characters(data, 4, 2));
    return year < 1900 || year > 2900 || month == 0 || month > 12 || gbkByteLength(data) != 6;
}

void checkEnteredPeopleId(TextView data, const Date& today, EntryCheckResult& out) {
    if (isBlank(data)) return;
    Text id15, id18, sex, msg;
    std::optional<Date> birthday;
    of_check_peopleid(data, id15, id18, birthday, sex, msg, today);
    if (isBlank(msg)) {
        Text birthText;
        if (birthday) birthText = formatCellDate(*birthday);
        out.writes.push_back({col::kPeopleId, std::move(id18)});
        out.writes.push_back({col::kSex, std::move(sex)});
        out.writes.push_back({col::kBirthDate, std::move(birthText)});
        return;
    }
    out.messages.push_back(*msg);
}

void checkName(TextView data, EntryCheckResult& out) {
    if (isBlank(data)) return;
    const std::string_view name = trimSpaces(*data);
    if (hasForbiddenNameCharacter(name)) {
        out.writes.push_back({col::kName, std::string()});
        out.messages.emplace_back("输入非法字符");
        return;
    }
    out.writes.push_back({col::kName, std::string(name)});
}

void checkRequired(TextView data, std::string_view message, EntryCheckResult& out) {
    if (isBlank(data)) out.messages.emplace_back(message);
}

void checkYearMonth(TextView data, int column, std::string_view message, EntryCheckResult& out) {
    // Optional field: only a null or exactly empty entry is skipped; spaces are checked.
    if (!data || data->empty()) return;
    if (!isYearMonthWrong(*data)) return;
    out.messages.emplace_back(message);
    out.writes.push_back({column, std::string()});
}

void checkYearsPaid(TextView data, EntryCheckResult& out) {
    if (isBlank(data)) {
        out.messages.emplace_back("缴费年限为必录项");
        return;
    }
    const long years = longOfText(*data);
    if (years >= 1 && years < 7) return;
    out.messages.emplace_back("缴费年限为1到6");
    out.writes.push_back({col::kYearsPaid, std::string()});
}

}  // namespace

EntryCheckResult checkEnteredField(std::string_view column, TextView data, const Date& today) {
    EntryCheckResult out;
    switch (studentTable().columnIndex(column)) {
        case col::kPeopleId:
            checkEnteredPeopleId(data, today, out);
            break;
        case col::kName:
            checkName(data, out);
            break;
        case col::kResidence:
            checkRequired(data, "户口所在地为必录项", out);
            break;
        case col::kLowIncome:
            checkRequired(data, "低保标志为必录项", out);
            break;
        case col::kEnrolMonth:
            checkYearMonth(data, col::kEnrolMonth, "入学年月录入错误", out);
            break;
        case col::kGraduationMonth:
            checkYearMonth(data, col::kGraduationMonth, "毕业年月录入错误", out);
            break;
        case col::kYearsPaid:
            checkYearsPaid(data, out);
            break;
        default:
            break;  // 系, 年级, 性别, 出生日期, 家庭住址 have no rule
    }
    return out;
}

void applyEnteredField(RowBuffer& rows, std::size_t row, int column, TextView data,
                       const EntryCheckResult& result) {
    for (const auto& w : result.writes)
        rows.set(row, w.column, w.value ? TextView(*w.value) : std::nullopt);
    rows.set(row, column, data);
}

}  // namespace zor
