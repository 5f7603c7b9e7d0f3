// An Access database (.mdb/.accdb) of any bytes through the student import and
// the department read. The check itself is in fuzz_checks.h.
#include "fuzz_checks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(zor::fuzz::checkAccessBytes(zor::fuzz::asText(data, size)));
    return 0;
}
