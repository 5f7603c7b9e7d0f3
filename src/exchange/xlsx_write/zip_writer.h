#pragma once
// The zip container of a workbook, written front to back: whole entries
// deflated in memory, and one streamed entry (the sheet) whose deflated bytes
// are appended as they come, with room kept after its local header for
// bytes that are only known at the end (the sheet's head). Sizes past 4 GB
// take the ZIP64 fields when the streamed entry was begun `large`.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

class ZipWriter {
  public:
    ZipWriter() = default;
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Each step returns an empty string, or the reason in Chinese.
    std::string open(const std::string& path);
    std::string addWhole(std::string_view name, std::string_view content);
    // Begins the streamed entry, keeping `reserved` bytes of its data free.
    std::string beginStreamed(std::string_view name, bool large, std::uint64_t reserved);
    std::string append(std::string_view deflated);
    // Fills the kept room (exactly `reserved` bytes) and ends the entry.
    std::string endStreamed(std::string_view reservedBytes, std::uint32_t crc,
                            std::uint64_t deflatedSize, std::uint64_t size);
    // The central directory; the file is closed.
    std::string finish();

  private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t deflated = 0, size = 0, offset = 0;
        bool zip64 = false;  // the local header has the ZIP64 sizes
        bool needs64() const { return size >= 0xFFFFFFFFu || deflated >= 0xFFFFFFFFu; }
    };
    std::string write(std::string_view bytes);
    std::string writeAt(std::uint64_t offset, std::string_view bytes);
    std::string localHeader(const Entry& e) const;

    int fd_ = -1;
    std::uint64_t offset_ = 0;
    std::vector<Entry> entries_;
    std::uint64_t reservedAt_ = 0, reserved_ = 0;
};

}  // namespace zor
