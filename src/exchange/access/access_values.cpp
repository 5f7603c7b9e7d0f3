/*
 * Turns the raw bytes of a table field into UTF-8 text, dates and numbers, keeping no state
 * between calls. Text is gathered as UTF-16 units first and converted in one final step, so
 * surrogate pairs are judged on the whole string. Damaged text and broken memo chains throw Fault,
 * while a date out of range is reported by a false result and an unhandled column type by an empty
 * string.
 */
#include "exchange/access/access_values.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "data/text/text_codec.h"
#include "exchange/access/access_table.h"
#include "exchange/xls/byte_order.h"

namespace zor::access {

namespace {
constexpr std::string_view kCompressedMarker = "\xff\xfe";

void appendUtf16(std::string_view units, std::u16string& out) {
    if (units.size() % 2) throw Fault(kDamaged);
    for (std::size_t i = 0; i < units.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(units[i]) |
                                            static_cast<unsigned char>(units[i + 1]) << 8));
}

std::string utf8Of(const std::u16string& units) {
    std::string out;
    // A unit needs at most three UTF-8 bytes, and a pair four for its two units, so this covers
    // the worst case.
    out.reserve(units.size() * 3);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the increment inside the
            // expression consumes the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            throw Fault("中有一个不完整的 UTF-16 字符（孤立的代理项），文件已损坏");
        }
        appendUtf8(out, cp);
    }
    return out;
}

double doubleOf(std::string_view field) {
    return xls::leDouble(reinterpret_cast<const unsigned char*>(slice(field, 0, 8).data()));
}

template <typename T>
std::string shortestText(T v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}
}  // namespace

std::string decodeText(std::string_view bytes) {
    std::u16string units;
    if (!bytes.starts_with(kCompressedMarker)) {
        appendUtf16(bytes, units);
        return utf8Of(units);
    }
    bool compressed = true;
    std::size_t i = kCompressedMarker.size();
    while (i < bytes.size()) {
        // The switch byte is looked for only where a character starts, so the 00 high byte of a
        // two-byte unit is consumed with its unit and switches nothing.
        if (bytes[i] == '\0') {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i++])));
        } else {
            appendUtf16(slice(bytes, i, 2), units);
            i += 2;
        }
    }
    return utf8Of(units);
}

std::string memoBytes(const AccessFile& file, std::string_view field) {
    constexpr std::uint32_t kInline = 0x80000000u, kOneRow = 0x40000000u;
    const std::uint32_t header = u32(field, 0);
    // The top two bits say where the data lies, which leaves 30 bits for the length.
    const std::size_t length = header & 0x3fffffffu;
    if (header & kInline) return std::string(slice(field, 12, length));
    const std::uint32_t reference = u32(field, 4);
    if (header & kOneRow) return std::string(slice(rowAt(file, reference), 0, length));
    std::string out;
    std::uint32_t next = reference;
    for (std::uint32_t hops = 0; next != 0 && out.size() < length; ++hops) {
        // A damaged chain can lead back into itself, and rows without data would never fill the
        // length, so the page count bounds the walk.
        if (hops > file.pageCount()) throw Fault(kDamaged);
        const std::string_view row = rowAt(file, next);
        // Each row of a chain opens with the four-byte reference to the next one, 0 at the end;
        // the data follows it.
        next = u32(row, 0);
        out.append(row.substr(4));
    }
    if (out.size() < length) throw Fault(kDamaged);
    out.resize(length);
    return out;
}

bool dateValue(std::string_view field, Date& out) {
    const double v = doubleOf(field);
    // Days from 0001-01-01 to 9999-12-31 around the epoch.
    if (!std::isfinite(v) || v <= -693594.0 || v >= 2958466.0) return false;
    const double whole = std::trunc(v);
    long long days = static_cast<long long>(whole) + 693593;  // days from 0001-01-01 (day 0)
    // The fraction runs forward from midnight for negative values too: -1.25 is day -1 at 06:00,
    // that is 1899-12-29.
    long long seconds = std::llround(std::fabs(v - whole) * 86400.0);
    // A fraction that rounds up to a full day stays at 23:59:59 instead of carrying into the next
    // date.
    if (seconds >= 86400) seconds = 86399;
    // Civil date from a day count (proleptic Gregorian), 0001-01-01 being day 0.
    long long z = days + 306;  // shift to 0000-03-01
    const long long era = z / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, so the leap day ends the year. Day 0 gives z = 306, yoe = 0, doy =
    // 306 and mp = 10: 1 January, with the year raised to 1.
    const long long mp = (5 * doy + 2) / 153;
    out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    out.year = static_cast<int>(yoe + era * 400 + (out.month <= 2 ? 1 : 0));
    out.hour = static_cast<int>(seconds / 3600);
    out.minute = static_cast<int>(seconds / 60 % 60);
    out.second = static_cast<int>(seconds % 60);
    return isValidDay(out.year, out.month, out.day);
}

std::string numberText(std::uint8_t columnType, std::string_view field) {
    switch (columnType) {
        case type::kByte:
            return std::to_string(u8(field, 0));
        case type::kInteger:
            return std::to_string(static_cast<std::int16_t>(u16(field, 0)));
        case type::kLong:
            return std::to_string(static_cast<std::int32_t>(u32(field, 0)));
        case type::kFloat:
            // Formatted as a float, 0.1f gives "0.1"; widened to double first it would show the
            // float's rounding error.
            return shortestText(std::bit_cast<float>(u32(field, 0)));
        case type::kDouble:
            return shortestText(doubleOf(field));
        case type::kMoney: {
            // A signed 64-bit count of ten-thousandths, low word first: 12345 is 1.2345.
            const std::int64_t units = static_cast<std::int64_t>(
                static_cast<std::uint64_t>(u32(field, 4)) << 32 | u32(field, 0));
            return shortestText(static_cast<double>(units) / 10000.0);
        }
        default:
            return {};
    }
}

}  // namespace zor::access
