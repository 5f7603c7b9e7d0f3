// Tab-separated rows as `zor-cli export --from` and `load` read them, then
// written as a workbook and imported again: every text must come back as it
// was, and a malformed line must be refused with its line number.
#include "fuzz_checks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(zor::fuzz::checkTsvRoundTrip(zor::fuzz::asText(data, size)));
    return 0;
}
