// The BIFF records of .xls: the input is a workbook stream as the Workbook
// stream of a compound file holds it (seeds: xls_stream_seeds.py). The check
// itself is in fuzz_checks.h.
#include "fuzz_checks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(zor::fuzz::checkXlsRecords(zor::fuzz::asText(data, size)));
    return 0;
}
