// libFuzzer harness for the compound file container: any bytes opened as a
// compound file, every stream of the workbook read. Nothing may read outside
// the input, loop or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/xls/cfb_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::xls::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    zor::xls::CompoundFile cfb;
    if (!cfb.open(source).empty()) return 0;
    for (std::string_view name :
         {"Workbook", "Book", "EncryptedPackage", "\x05SummaryInformation"}) {
        const int entry = cfb.findStream({name});
        std::string storage;
        std::string_view stream;
        if (entry >= 0) cfb.readStream(entry, storage, stream);
    }
    return 0;
}
