// The identity number check against its properties: a number that passes has
// 15 or 18 characters, a real birth day between 1900-01-01 and today, the
// sequence digit's parity as its sex, and (18 characters) the right ISO 7064
// MOD 11-2 check character; its 15-character form converts back to it.
#include "fuzz_checks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(zor::fuzz::checkPeopleIdProperties(zor::fuzz::asText(data, size)));
    return 0;
}
