#pragma once
// The values of Access fields as the system's texts: text in UTF-16 or in
// Jet's compressed form, memo text gathered from long-value pages, dates and
// numbers.
#include <string>
#include <string_view>

#include "data/text/date.h"
#include "exchange/access/access_file.h"

namespace zor::access {

// A text field's bytes as UTF-8: UTF-16LE, or after the marker FF FE the
// compressed form (runs of one-byte Latin-1 characters and runs of UTF-16
// units, each 00 byte switching between them). Characters outside the BMP
// come from their surrogate pairs. Throws Fault for a broken pair or an odd
// length.
std::string decodeText(std::string_view bytes);

// The stored bytes of a memo field: held in the row, on one long-value row,
// or on a chain of them.
std::string memoBytes(const AccessFile& file, std::string_view field);

// A Date/Time field (days since 1899-12-30 as a double, the time of day the
// fraction's size on either side of that day). False for a value no calendar
// day between years 1 and 9999 matches.
bool dateValue(std::string_view field, Date& out);

// A number field of the given type as the text a person would type.
std::string numberText(std::uint8_t columnType, std::string_view field);

}  // namespace zor::access
