// The checks of the .xls harnesses (declared in fuzz_checks.h).
#include <string>
#include <string_view>

#include "exchange/xls/cfb_container.h"
#include "exchange/xls/xls_workbook_reader.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"

namespace zor::fuzz {

namespace {
constexpr std::size_t kThreadedFrom = 64 * 1024;
}  // namespace

// Input that does not open as a compound file passes, as does a stream that is absent or refused.
// Only a stream read without a fault is measured: its bytes have to come from the input, so it
// cannot be longer.
std::string checkXlsContainer(std::string_view input) {
    xls::MemorySource source(input);
    xls::CompoundFile cfb;
    if (!cfb.open(source).empty()) return {};
    for (std::string_view name : {"Workbook", "Book", "EncryptedPackage", "WordDocument"}) {
        const int entry = cfb.findStream({name});
        if (entry < 0) continue;
        std::string storage;
        std::string_view stream;
        if (cfb.readStream(entry, storage, stream).empty() && stream.size() > input.size())
            return "a stream of " + std::to_string(stream.size()) + " bytes from a file of " +
                   std::to_string(input.size());
    }
    return {};
}

std::string checkXlsRecords(std::string_view input) {
    FlattenSink one, many;
    SheetReadOptions oneThread;
    oneThread.threadBlockBytes = 0;
    const ReadOutcome a = xls::readWorkbookStream(input, one, oneThread);
    // Threads cost more than a small input's read: those are read on one thread only.
    if (input.size() < kThreadedFrom) return {};
    // On the calling thread and on the worker threads: the same rows or the same refusal.
    const ReadOutcome b = xls::readWorkbookStream(input, many, SheetReadOptions{});
    if (a.fault != b.fault) return "one thread: " + a.fault + "; worker threads: " + b.fault;
    if (one.text != many.text) return "the worker threads delivered other rows than one thread";
    return {};
}

}  // namespace zor::fuzz
