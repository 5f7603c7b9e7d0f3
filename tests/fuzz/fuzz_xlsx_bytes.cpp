// The .xlsx reader fed raw bytes: the zip directory, the entries and their
// inflation, and whatever parts come through them.
// The check itself is in fuzz_checks.h.
#include "fuzz_checks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(zor::fuzz::checkXlsxBytes(zor::fuzz::asText(data, size)));
    return 0;
}
