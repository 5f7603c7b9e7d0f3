#pragma once
// How the readers turn stored cell values into the text a person sees:
// numbers, date serials, number formats, the _xHHHH_ escapes of Office Open
// XML and A1-style cell references.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/text/date.h"

namespace zor {

// A number as the workbook stored it in decimal ("20050301", "1.0",
// "4.60105200008156E+17"): integral values become their digits without
// exponent or ".0" (exactly the digits the file holds), others the shortest
// text of the value rounded to 15 significant digits, as spreadsheets show it.
std::string numberText(std::string_view stored);
// The same for a binary double (where the file holds no decimal text).
std::string numberText(double value);

// A day serial of the 1900 date system (with its phantom 29 February 1900, so
// serials below 61 are one day off) or of the 1904 system; the fraction is the
// time of day. nullopt for serials outside 1900..9999 and for the phantom day.
std::optional<Date> serialToDate(double serial, bool date1904);

// The time of day of a serial, "HH:mm:ss".
std::string timeText(double serial);
// A duration in days as elapsed-time formats ([h]:mm:ss) show it: the full
// hours, then minutes and seconds ("36:00:00" for 1.5).
std::string elapsedTimeText(double serial);

// What a number format shows. A format that pads integers with zeros
// ("000000", "00") is ZeroPadded plus its number of digits, so that the
// readers' tables of formats stay one byte a style: see zeroPaddedFormat.
enum class FormatKind : std::uint8_t { Number, Date, Time, Elapsed, ZeroPadded };
inline constexpr int kMostPaddedDigits = 30;
// The kind of a format of `digits` zeros (2..kMostPaddedDigits).
constexpr FormatKind zeroPaddedFormat(int digits) {
    return static_cast<FormatKind>(static_cast<int>(FormatKind::ZeroPadded) + digits);
}
// The digits a zero-padding format shows; 0 for any other kind.
constexpr int zeroPaddedDigits(FormatKind kind) {
    const int k = static_cast<int>(kind) - static_cast<int>(FormatKind::ZeroPadded);
    return k > 0 ? k : 0;
}
// Built-in ids: 14-17 and 22 dates, 18-21, 45 and 47 times, 46 elapsed time,
// and the East Asian ids 27-36 and 50-58 (dates but 32-35, times).
FormatKind builtinFormatKind(int id);
// A custom format code shows a date when it holds y, m or d, elapsed time
// when it holds a [h], [m] or [s] section, a time when it holds only h, s and
// minutes, outside quoted text, [..] sections and escaped characters; a
// code of only zeros (two or more, '#' allowed before them) pads integers.
FormatKind formatCodeKind(std::string_view code);

struct Cell;
// A number under a date, time or elapsed format becomes the cell a person
// sees (a Date cell, or the time as text), under a zero-padding format its
// digits with the leading zeros (numbers of 15 digits or more and fractions
// rounded as spreadsheets round them aside); false when the format shows a
// number or the serial is no day of 1900..9999, and the caller shows the number.
bool fillFormattedSerial(double serial, FormatKind kind, bool date1904, Cell& cell);

// Decodes the _xHHHH_ escapes (e.g. "_x000D_" for a carriage return,
// "_x005F_" for the underscore itself) in text from an Office Open XML part.
std::string decodeXmlEscapes(std::string_view text);
void decodeXmlEscapesInPlace(std::string& text);

// "B12" -> column 1 (0-based), row 12 (1-based). false when malformed or
// outside 16,384 columns and 1,048,576 rows.
bool parseCellReference(std::string_view ref, std::uint32_t& column, std::uint32_t& row);

struct MergedRange;
// "A7:B8" -> rows 7-8, columns 0-1. false when malformed or reversed.
bool parseRangeReference(std::string_view ref, MergedRange& range);

}  // namespace zor
