// The plain markup reader of the xlsx blocks against expat, on raw block text.
// The check itself is in fuzz_checks.h.
#include "fuzz_checks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(zor::fuzz::checkXlsxPlainMarkup(zor::fuzz::asText(data, size)));
    return 0;
}
