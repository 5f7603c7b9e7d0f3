#pragma once
// The shared string table (SST) of a BIFF8 workbook, all texts in one block.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/xls/biff_records.h"

namespace zor::xls {

class SharedStringTable {
  public:
    std::size_t size() const { return offsets_.size() - 1; }
    std::string_view at(std::size_t i) const {
        if (i + 1 >= offsets_.size()) return {};
        return std::string_view(arena_).substr(offsets_[i], offsets_[i + 1] - offsets_[i]);
    }
    // Reads the SST record at `offset` in the stream and the CONTINUE records
    // after it. A damaged table keeps the strings read before the fault.
    void read(std::string_view stream, std::size_t offset);

  private:
    std::string arena_;
    std::vector<std::size_t> offsets_{0};
};

}  // namespace zor::xls
