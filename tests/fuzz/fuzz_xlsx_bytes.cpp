// The .xlsx reader fed raw bytes: the zip directory, the entries and their
// inflation, and whatever parts come through them. A refusal must name the file.
#include <cstdlib>
#include <string_view>

#include "exchange/xlsx/xlsx_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zor::fuzz::InputFile file("bytes", ".xlsx");
    file.write(std::string_view(reinterpret_cast<const char*>(data), size));
    zor::fuzz::FlattenSink sink;
    const zor::SheetReadResult r = zor::readXlsxActiveSheet(file.path(), sink, {});
    if (!r.error.empty() && r.error.find(file.path()) == std::string::npos)
        zor::fuzz::differ("a refusal without the file's name", r.error, file.path());
    return 0;
}
