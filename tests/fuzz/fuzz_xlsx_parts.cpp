// The .xlsx reader fed well-formed zips whose parts come from the input: the
// container hides most XML from a fuzzer that mutates raw bytes.
// The check itself is in fuzz_checks.h.
#include "fuzz_checks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(zor::fuzz::checkXlsxParts(zor::fuzz::asText(data, size)));
    return 0;
}
