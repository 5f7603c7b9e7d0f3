#pragma once
// The compound file container (OLE2) that holds the Workbook stream of an
// .xls: header, sector allocation table, directory and the mini stream for
// small streams. Nothing read from the file is trusted: every sector number
// is checked against the file's size and every chain against loops, so a
// damaged file ends the read with a reason instead of a wild read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zor::xls {

// Where the container's bytes come from: a file on disk or a buffer (tests, fuzzing).
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Copies up to n bytes at offset; returns how many could be read.
    virtual std::size_t readAt(std::uint64_t offset, void* into, std::size_t n) = 0;
    // All the bytes at once when they are in memory (a buffer, a mapped file), else empty.
    virtual std::string_view whole() const { return {}; }
};

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t readAt(std::uint64_t offset, void* into, std::size_t n) override;
    std::string_view whole() const override { return bytes_; }

  private:
    std::string_view bytes_;
};

class FileSource : public ByteSource {
  public:
    ~FileSource() override;
    // false when the file cannot be opened.
    bool open(const std::string& path);
    std::uint64_t size() const override { return size_; }
    std::size_t readAt(std::uint64_t offset, void* into, std::size_t n) override;
    // The file mapped into memory, read-only; empty when it could not be mapped.
    std::string_view whole() const override { return mapped_; }

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string_view mapped_;
};

inline constexpr std::string_view kCompoundFileSignature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
// True when the bytes start with the compound file signature.
bool hasCompoundFileSignature(std::string_view head);

class CompoundFile {
  public:
    // Reads the header, the allocation tables and the directory. Returns an
    // empty string or the fault, in words for the operator.
    std::string open(ByteSource& source);

    // The first stream directly in the root storage named one of `names`
    // (ASCII, compared without case), earlier names preferred; -1 if none.
    int findStream(std::initializer_list<std::string_view> names) const;
    // The whole stream: a view of the source's bytes when its sectors follow
    // one another there, else a copy in `storage`. Empty string or the fault.
    std::string readStream(int entry, std::string& storage, std::string_view& stream);

  private:
    struct Entry {
        std::string name;  // ASCII letters only kept exact; others as '?'
        std::uint8_t type = 0;
        std::uint32_t left = 0, right = 0, child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };
    std::string readSector(std::uint32_t sector, unsigned char* into);
    // The sectors of a chain through `table`, at most `limit` long.
    std::string chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                      std::uint64_t limit, std::vector<std::uint32_t>& out) const;
    std::string readFat(const unsigned char* header);
    std::string readDirectory(std::uint32_t first);
    std::string readMiniStream(const Entry& entry, std::string& out);

    ByteSource* source_ = nullptr;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t sectorCount_ = 0;  // sectors the file holds, the last maybe cut short
    std::uint32_t miniCutoff_ = 4096;
    std::uint32_t firstMiniFat_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    bool miniFatRead_ = false;
    std::vector<Entry> entries_;
};

}  // namespace zor::xls
