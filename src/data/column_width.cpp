/*
 * Measures a text value in GBK bytes against its column's width and words the fault. The message
 * is built only after the fit check fails, which proves the value is not null before it is
 * dereferenced.
 */
#include "data/column_width.h"

#include "data/text_codec.h"

namespace zor {

bool fitsColumn(const Column& column, TextView value) {
    if (!value || column.type != ColumnType::Text) return true;
    return gbkByteLength(*value) <= std::size_t(column.width);
}

std::optional<std::string> columnWidthFault(const Column& column, TextView value) {
    if (fitsColumn(column, value)) return std::nullopt;
    std::string message = "字段<";
    message.append(column.name)
        .append(">的值“")
        .append(*value)
        .append("”有 ")
        .append(std::to_string(gbkByteLength(*value)))
        .append(" 个字节（GBK），超过了 ")
        .append(std::to_string(column.width))
        .append(" 个字节的上限");
    return message;
}

}  // namespace zor
