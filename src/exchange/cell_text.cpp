/*
 * Converts stored cell values to displayed text and parses the cell references that place them.
 * Decimal text is split into digits and a point position, so integral values are rebuilt from
 * their own digits, while others pass through a double rounded to 15 digits. For serials, a number
 * format is first classified into a FormatKind, from its id or its code, and fillFormattedSerial
 * then uses that kind to fill the cell or returns false to leave the number to the caller. The
 * functions share no state.
 */
#include "exchange/cell_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/text/ascii.h"
#include "data/text/text_codec.h"
#include "exchange/workbook_reader.h"

namespace zor {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number split into its digits and the position of the point
// (digits before it, may be negative or beyond the digits).
struct Decimal {
    bool negative = false;
    std::string digits;
    // "12.5" is digits "125" with the point at 2; "1.5e-3" is "15" with the point at -2.
    long pointPos = 0;
};

// Accepts the text only if all of it is a number; on false, out may already be partly filled.
bool parseDecimal(std::string_view s, Decimal& out) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) out.negative = s[i++] == '-';
    bool any = false;
    while (i < s.size() && isDigit(s[i])) {
        out.digits.push_back(s[i++]);
        ++out.pointPos;
        any = true;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            out.digits.push_back(s[i++]);
            any = true;
        }
    }
    // "5." and ".5" pass, a lone sign or point does not.
    if (!any) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
        if (i == s.size()) return false;
        long exponent = 0;
        while (i < s.size() && isDigit(s[i])) {
            exponent = exponent * 10 + (s[i++] - '0');
            // Stopping here keeps the exponent from overflowing, however many digits follow.
            if (exponent > 1000) return false;
        }
        out.pointPos += negative ? -exponent : exponent;
    }
    // These limits bound the length of the text that plain() builds, since it writes out each zero
    // an exponent implies.
    return i == s.size() && out.digits.size() <= 400 && out.pointPos <= 400 && out.pointPos >= -400;
}

bool isIntegral(const Decimal& d) {
    // Starts at the point, or at the first digit when the point lies before it. With the point
    // beyond the digits, as in 4.60105200008156E+17, the loop does not run and the value is
    // integral.
    for (long k = std::max(0L, d.pointPos); k < long(d.digits.size()); ++k)
        if (d.digits[std::size_t(k)] != '0') return false;
    return true;
}

// Plain notation: no exponent, no leading zeros, no trailing zeros after the point.
std::string plain(const Decimal& d) {
    // Positions past the stored digits read as zero, so 15 digits with the point at 18 get three
    // zeros appended.
    auto digitAt = [&](long k) {
        return k >= 0 && k < long(d.digits.size()) ? d.digits[std::size_t(k)] : '0';
    };
    std::string whole;
    for (long k = 0; k < d.pointPos; ++k) whole.push_back(digitAt(k));
    std::size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? "0" : whole.substr(first);
    std::string fraction;
    for (long k = std::max(0L, d.pointPos); k < long(d.digits.size()); ++k)
        fraction.push_back(digitAt(k));
    // A negative point position stands for zeros right after the point: "15" at -2 becomes 0.0015.
    for (long k = d.pointPos; k < 0; ++k) fraction.insert(fraction.begin(), '0');
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string out = whole;
    if (!fraction.empty()) out += "." + fraction;
    // Tested on the finished text, so that "-0.0" comes out as "0".
    if (d.negative && out != "0") out.insert(out.begin(), '-');
    return out;
}

// The value rounded to 15 significant digits, as spreadsheets show it, in plain notation.
std::string roundedText(double v) {
    if (!std::isfinite(v)) return "#NUM!";
    char buf[64];
    // Fifteen digits hide binary noise: 0.1 + 0.2 prints as 0.3. The output may carry an exponent,
    // which parsing and plain() then remove.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    Decimal d;
    if (!parseDecimal(buf, d)) return buf;
    return plain(d);
}

}  // namespace

std::string numberText(double v) {
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
        char buf[32];
        // Negative zero also equals 0 and is replaced here, as it would otherwise print as "-0".
        std::snprintf(buf, sizeof buf, "%.0f", v == 0 ? 0.0 : v);
        return buf;
    }
    return roundedText(v);
}

std::string numberText(std::string_view s) {
    Decimal d;
    if (!parseDecimal(s, d)) {
        // Not a plain decimal; let the C library try (spaces, "inf", huge exponents).
        std::string copy(s);
        char* end = nullptr;
        double v = std::strtod(copy.c_str(), &end);
        // Nothing numeric at the start: the text goes back unchanged.
        if (end == copy.c_str()) return copy;
        return numberText(v);
    }
    if (isIntegral(d)) return plain(d);  // exactly the digits the file holds
    // The detour through a double drops excess digits: "4.5999999999999996" becomes "4.6".
    return roundedText(std::strtod(std::string(s).c_str(), nullptr));
}

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
Date civilFromDays(long long z) {
    // Moves day 0 to 0000-03-01, so that each counted year ends with its leap day.
    z += 719468;
    // Division truncates toward zero; the correction makes it round down for days before that
    // origin.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    Date out;
    // January and February close the March-based year and so belong to the next civil one.
    out.year = int(y + (m <= 2));
    out.month = int(m);
    out.day = int(d);
    return out;
}

}  // namespace

std::optional<Date> serialToDate(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466) return std::nullopt;
    // Rounding to whole seconds before splitting lets the carry reach the date: 1.999999 becomes
    // day 2 at 00:00:00, not day 1 at 24:00:00.
    long long seconds = std::llround(serial * 86400.0);
    long long days = seconds / 86400;
    long long secondOfDay = seconds % 86400;
    long long fromEpoch;
    if (date1904) {
        fromEpoch = days - 24107;  // 1904-01-01
    } else {
        if (days == 60) return std::nullopt;                  // 1900-02-29, a day that never was
        // Serial 59 gives -25509, 28 February 1900, and serial 61 gives -25508, 1 March: the two
        // offsets close the gap left by day 60.
        fromEpoch = days < 60 ? days - 25568 : days - 25569;  // 1899-12-31 / 1899-12-30
    }
    Date d = civilFromDays(fromEpoch);
    // Serial 0 of the 1900 system is 1899-12-31, hence the lower bound. The upper one catches 1904
    // serials whose later origin carries them past 9999.
    if (d.year < 1899 || d.year > 9999) return std::nullopt;
    d.hour = int(secondOfDay / 3600);
    d.minute = int(secondOfDay / 60 % 60);
    d.second = int(secondOfDay % 60);
    return d;
}

std::string timeText(double serial) {
    if (!std::isfinite(serial) || serial < 0 || serial > 1e7) return numberText(serial);
    // The remainder drops the whole days, so 1.75 is 18:00:00, and a time that rounds up to
    // midnight shows 00:00:00.
    long long seconds = std::llround(serial * 86400.0) % 86400;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buf;
}

std::string elapsedTimeText(double serial) {
    if (!std::isfinite(serial) || std::fabs(serial) > 1e7) return numberText(serial);
    long long seconds = std::llround(std::fabs(serial) * 86400.0);
    char buf[32];
    // The hours are not wrapped at 24. The sign depends on the rounded seconds, so a tiny negative
    // value shows "00:00:00" without a minus.
    std::snprintf(buf, sizeof buf, "%s%02lld:%02lld:%02lld", serial < 0 && seconds ? "-" : "",
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buf;
}

namespace {

// The integer of a number shown with at least `digits` digits, zeros before
// it; false for a number too large to be shown exactly so.
bool fillZeroPadded(double value, int digits, Cell& cell) {
    // The bound also keeps the value well inside the range of llround.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return false;
    const long long whole = std::llround(value);
    std::string text = std::to_string(whole < 0 ? -whole : whole);
    // 42 under six digits becomes "000042"; a longer number keeps all its digits.
    if (text.size() < static_cast<std::size_t>(digits))
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    // Added after the padding, so the sign does not count as a digit: -42 becomes "-000042".
    if (whole < 0) text.insert(0, 1, '-');
    cell.kind = Cell::Kind::Number;
    cell.text = std::move(text);
    return true;
}

// The zeros of a code that pads integers: "000000", "#00"; 0 for any other
// code (one with a fraction, literal text, a second section or one zero).
int paddingZeros(std::string_view code) {
    int zeros = 0;
    for (char c : code) {
        if (c == '0')
            ++zeros;
        else if (c != '#' || zeros > 0)
            return 0;
    }
    // A single zero is an ordinary number format. The cap keeps the count within what
    // zeroPaddedFormat accepts.
    return zeros >= 2 ? std::min(zeros, kMostPaddedDigits) : 0;
}

}  // namespace

bool fillFormattedSerial(double serial, FormatKind kind, bool date1904, Cell& cell) {
    // Padded kinds carry their digit count in the enum value and match no named enumerator, so
    // they must be handled before the switch.
    if (const int digits = zeroPaddedDigits(kind)) return fillZeroPadded(serial, digits, cell);
    switch (kind) {
        case FormatKind::Number:
            return false;
        case FormatKind::Time:
            cell.kind = Cell::Kind::String;
            cell.text = timeText(serial);
            return true;
        case FormatKind::Elapsed:
            cell.kind = Cell::Kind::String;
            cell.text = elapsedTimeText(serial);
            return true;
        case FormatKind::ZeroPadded:  // without digits: none
            return false;
        case FormatKind::Date:
            break;
    }
    std::optional<Date> d = serialToDate(serial, date1904);
    // The cell has not been touched yet, so the caller can still fill it with the number.
    if (!d) return false;
    cell.kind = Cell::Kind::Date;
    cell.date = *d;
    cell.text = formatCellDate(*d);
    return true;
}

FormatKind builtinFormatKind(int id) {
    // Must come before the range 45 to 47 below, which would make it a time.
    if (id == 46) return FormatKind::Elapsed;
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || id == 36 ||
        (id >= 50 && id <= 58))
        return FormatKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || (id >= 32 && id <= 35))
        return FormatKind::Time;
    return FormatKind::Number;
}

// Collects the letters found in one pass and decides only at the end, because an m can mean month
// or minute depending on the rest of the code.
FormatKind formatCodeKind(std::string_view code) {
    bool day = false, time = false, minute = false, elapsed = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        switch (c) {
            case '"': {
                std::size_t end = code.find('"', i + 1);
                // A quote that is never closed swallows the rest of the code.
                i = end == std::string_view::npos ? code.size() : end;
                break;
            }
            case '[': {
                std::size_t end = code.find(']', i + 1);
                if (end == std::string_view::npos) {
                    i = code.size();
                    break;
                }
                // [h], [mm], [ss]: elapsed time
                std::string_view inner = code.substr(i + 1, end - i - 1);
                // Colours, conditions and locale tags such as [Red] contain other characters and
                // are merely skipped.
                if (!inner.empty() && inner.find_first_not_of("hHmMsS") == std::string_view::npos)
                    elapsed = true;
                i = end;
                break;
            }
            case '\\':
            case '_':
            case '*':
                ++i;  // the next character is shown literally or used as padding
                break;
            case 'y':
            case 'Y':
            case 'd':
            case 'D':
                day = true;
                break;
            case 'm':
            case 'M':
                minute = true;
                break;
            case 'h':
            case 'H':
            case 's':
            case 'S':
                time = true;
                break;
            default:
                break;
        }
    }
    // The order settles mixed codes: "yyyy-mm-dd hh:mm" is a date, "[h]:mm:ss" is elapsed although
    // its ss also sets time, and "mm:ss" is a time.
    if (day) return FormatKind::Date;
    if (elapsed) return FormatKind::Elapsed;
    if (time) return FormatKind::Time;
    if (minute) return FormatKind::Date;  // "mm" alone: a month
    // Gets the whole code, so quoted text or brackets rule out padding.
    const int zeros = paddingZeros(code);
    return zeros ? zeroPaddedFormat(zeros) : FormatKind::Number;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of an escape "_xHHHH_" at s[i], or -1. Only a lower-case x
// makes an escape: "_X0041_" is text as it stands.
int escapeAt(std::string_view s, std::size_t i) {
    // The length test comes first, so a call at or near the end of the text is allowed.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
    int v = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        int h = hexValue(s[k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

}  // namespace

std::string decodeXmlEscapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        int unit = s[i] == '_' ? escapeAt(s, i) : -1;
        if (unit < 0) {
            out.push_back(s[i++]);
            continue;
        }
        // Decoded characters are not scanned again: "_x005F_x000D_" yields the literal text
        // "_x000D_".
        i += 7;
        std::uint32_t cp = std::uint32_t(unit);
        if (unit >= 0xD800 && unit < 0xDC00) {
            // Characters beyond the BMP arrive as two escapes in a row: "_xD83D__xDE00_" is
            // U+1F600.
            int low = escapeAt(s, i);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((std::uint32_t(unit) - 0xD800) << 10) +
                     (std::uint32_t(low) - 0xDC00);
                i += 7;
            } else {
                // Only the lone high half is replaced; whatever follows is read afresh by the next
                // pass.
                cp = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            cp = 0xFFFD;
        }
        // An escaped NUL is dropped and leaves nothing in the text.
        if (cp != 0) appendUtf8(out, cp);
    }
    return out;
}

void decodeXmlEscapesInPlace(std::string& text) {
    // Every escape begins with "_x", so text without it needs no second string.
    if (text.find("_x") == std::string::npos) return;
    text = decodeXmlEscapes(text);
}

bool parseCellReference(std::string_view ref, std::uint32_t& column, std::uint32_t& row) {
    std::size_t i = 0;
    std::uint32_t c = 0;
    // Four letters at most keep the column number from overflowing; AAAA is already 18279, past
    // the last column.
    while (i < ref.size() && i < 4) {
        char ch = ref[i];
        if (ch == '$' && i == 0) {
            // Dropping the sign instead of stepping over it lets i go on counting letters only.
            ref.remove_prefix(1);
            continue;
        }
        ch = asciiUpper(ch);
        if (ch < 'A' || ch > 'Z') break;
        // Base 26 with A as 1: "AB" is 1 * 26 + 2 = 28, stored as column 27.
        c = c * 26 + std::uint32_t(ch - 'A' + 1);
        ++i;
    }
    if (i == 0 || c > kMaxSheetColumns) return false;
    if (i < ref.size() && ref[i] == '$') ++i;
    std::uint32_t r = 0;
    std::size_t digitsStart = i;
    // Eight digits fit 32 bits; a ninth is left unread and fails the end-of-text test below.
    while (i < ref.size() && isDigit(ref[i]) && i - digitsStart < 8)
        r = r * 10 + std::uint32_t(ref[i++] - '0');
    if (i == digitsStart || i != ref.size() || r == 0 || r > kMaxSheetRows) return false;
    // The outputs are written only once the whole reference has passed.
    column = c - 1;
    row = r;
    return true;
}

bool parseRangeReference(std::string_view ref, MergedRange& m) {
    // A single cell without a colon is not a range. On false, m may already hold one of the
    // corners, so it counts only when the result is true.
    const std::size_t colon = ref.find(':');
    return colon != std::string_view::npos &&
           parseCellReference(ref.substr(0, colon), m.firstColumn, m.firstRow) &&
           parseCellReference(ref.substr(colon + 1), m.lastColumn, m.lastRow) &&
           m.firstRow <= m.lastRow && m.firstColumn <= m.lastColumn;
}

}  // namespace zor
