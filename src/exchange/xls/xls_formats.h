#pragma once
// Which cells show dates and times: the FORMAT records give number format
// codes by index, the XF records give each cell style its format index, and
// a cell names its style. Indexes without a FORMAT record are built-in formats.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "exchange/cell_text.h"

namespace zor::xls {

class FormatTable {
  public:
    // A FORMAT record with its own index (BIFF4 on).
    void addFormat(std::uint16_t index, std::string_view code);
    // A FORMAT record of BIFF2/BIFF3, indexed by its place in the file.
    void addFormatInOrder(std::string_view code);
    // The next XF record, pointing at a format index.
    void addXf(std::uint16_t formatIndex);
    // Resolves the styles once every FORMAT and XF record has been read.
    void finish();

    FormatKind kindOfFormat(std::uint16_t formatIndex) const;
    // The kind of the cell style `xf`; styles the file does not hold show numbers.
    FormatKind kindOfXf(std::uint16_t xf) const {
        return xf < xfKinds_.size() ? xfKinds_[xf] : FormatKind::Number;
    }

  private:
    std::unordered_map<std::uint16_t, FormatKind> custom_;
    std::uint16_t nextInOrder_ = 0;
    std::vector<std::uint16_t> xfFormats_;
    std::vector<FormatKind> xfKinds_;
};

}  // namespace zor::xls
