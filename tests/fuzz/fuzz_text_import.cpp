// Delimited text through the student import and the batch check behind it,
// as "导入" and then "数据校验" take it: any bytes, any encoding.
// The check itself is in fuzz_checks.h.
#include "fuzz_checks.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zor::fuzz::abortOn(zor::fuzz::checkTextImport(zor::fuzz::asText(data, size)));
    return 0;
}
