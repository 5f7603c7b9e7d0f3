/*
 * Works out which kind of value each cell style shows; finish() resolves all styles at the end, so
 * FORMAT and XF records may arrive in either order.
 */
#include "exchange/xls/xls_formats.h"

namespace zor::xls {

void FormatTable::addFormat(std::uint16_t index, std::string_view code) {
    custom_[index] = formatCodeKind(code);
}

void FormatTable::addFormatInOrder(std::string_view code) { addFormat(nextInOrder_++, code); }

void FormatTable::addXf(std::uint16_t formatIndex) {
    // Excel allows 4,000 styles; more is a damaged or hostile file.
    if (xfFormats_.size() < 65536) xfFormats_.push_back(formatIndex);
}

FormatKind FormatTable::kindOfFormat(std::uint16_t formatIndex) const {
    auto it = custom_.find(formatIndex);
    // A format defined in the file wins over the built-in one with the same index.
    return it != custom_.end() ? it->second : builtinFormatKind(formatIndex);
}

void FormatTable::finish() {
    xfKinds_.clear();
    xfKinds_.reserve(xfFormats_.size());
    for (std::uint16_t f : xfFormats_) xfKinds_.push_back(kindOfFormat(f));
}

}  // namespace zor::xls
