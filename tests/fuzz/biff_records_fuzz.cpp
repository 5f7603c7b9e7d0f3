// libFuzzer harness for the BIFF records: the input is a workbook stream (as
// the Workbook stream of a compound file holds it), read to the end of its
// active sheet with every cell taken.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "exchange/xls/xls_workbook_reader.h"

namespace {

class CountingSink : public zor::SheetSink {
  public:
    bool row(std::uint32_t, std::span<zor::Cell> cells) override {
        for (const zor::Cell& c : cells) bytes_ += c.text.size();
        return true;
    }
    std::size_t bytes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    CountingSink sink;
    zor::SheetReadOptions options;
    options.threadBlockBytes = 0;  // one thread: the faults stay reproducible
    zor::xls::readWorkbookStream(stream, sink, options);
    return 0;
}
