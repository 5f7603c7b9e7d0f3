/*
 * Measures text values in UTF-8 characters instead of bytes and words the refusal of a value too
 * long for its column.
 */
#include "data/tables/column_width.h"

namespace zor {

std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped: "系" is E7 B3 BB and counts
    // as 1.
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

bool fitsColumn(const Column& column, TextView value) {
    if (!value || column.type != ColumnType::String) return true;
    return characterCount(*value) <= static_cast<std::size_t>(column.width);
}

std::optional<std::string> columnWidthFault(const Column& column, TextView value) {
    // Also returns for null, so the value can be dereferenced below.
    if (fitsColumn(column, value)) return std::nullopt;
    std::string message = "字段<";
    message.append(column.name)
        .append(">的值“")
        .append(*value)
        .append("”有 ")
        .append(std::to_string(characterCount(*value)))
        .append(" 个字符，超过了 ")
        .append(std::to_string(column.width))
        .append(" 个字符的上限");
    return message;
}

}  // namespace zor
