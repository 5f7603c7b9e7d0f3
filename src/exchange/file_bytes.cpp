/*
 * Reads a file in blocks of 64 KiB and stops with a fault as soon as the total would pass the
 * limit.
 */
#include "exchange/file_bytes.h"

#include <cstdio>
#include <memory>

#include "exchange/workbook_reader.h"

namespace zor {

ReadOutcome readFileBytes(const std::string& path, std::uint64_t maxBytes, std::string& bytes) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return ReadOutcome::failed(fileFault(path, ReadFault::CannotOpen));
    bytes.clear();
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        if (bytes.size() + got > maxBytes)
            return ReadOutcome::failed(fileFault(path, ReadFault::TooLarge));
        bytes.append(buffer, got);
    }
    // fread returns 0 at the end of the file and on an error alike; only ferror tells a short read
    // from a complete one.
    if (std::ferror(f.get())) return ReadOutcome::failed(fileFault(path, "读取失败"));
    return {};
}

}  // namespace zor
