#pragma once
// The plumbing of the xlsx reader: the zip container with its limits against
// zip bombs, and expat parses of its parts with element names stripped of
// their namespace prefix.
#include <expat.h>
#include <unzip.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zor::xlsx {

// Limits against zip bombs and absurd files.
constexpr std::uint64_t kMaxEntryBytes = 1ull << 30;      // 1 GiB inflated
constexpr std::uint64_t kRatioCheckedFrom = 16ull << 20;  // ratio checked above 16 MiB
constexpr std::uint64_t kMaxRatio = 1000;
constexpr int kChunk = 256 * 1024;

// The local part of an XML name ("x:row" -> "row").
inline const char* localName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

inline bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

inline const char* attribute(const XML_Char** attrs, const char* name) {
    for (; *attrs; attrs += 2)
        if (is(localName(attrs[0]), name)) return attrs[1];
    return nullptr;
}

// The zip container: a table of its entries and streaming reads.
class ZipArchive {
  public:
    struct Entry {
        unz64_file_pos pos{};
        std::string name;
        std::uint64_t compressed = 0;
        std::uint64_t uncompressed = 0;
        int method = 0;
        std::uint32_t crc = 0;
    };

    ZipArchive() = default;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    // Empty on success, else the fault.
    std::string open(const std::string& path);

    const Entry* find(std::string_view name) const;

    // Opens an entry for reading; empty on success, else the fault. With
    // `checksumByCaller` a deflated entry is inflated here, as minizip would,
    // but without the checksum: the caller computes it over every byte read
    // (on other threads, say) and hands it to closeEntry.
    std::string openEntry(const Entry& e, bool checksumByCaller = false);

    // Reads the next bytes; 0 at the end, -1 on a fault (see fault()).
    int read(void* buf, int size);
    // Closes the entry; false when its checksum did not match (not checked
    // for an entry whose checksum is the caller's).
    bool closeEntry();
    // Closes an entry whose checksum is the caller's: `checksum` is that of
    // all bytes read. False when the entry was read to its end and it does
    // not match.
    bool closeEntry(std::uint32_t checksum);

    // Inflates an entry for a quick look, without its checksum (the real read
    // checks that), handing each piece of text to `look` until it returns
    // false. False when the entry cannot be read to its end so.
    bool lookThrough(const Entry& e, const std::function<bool(std::string_view)>& look);

    std::uint64_t bytesRead() const { return read_; }
    const std::string& fault() const { return fault_; }

  private:
    unzFile zip_ = nullptr;
    std::unordered_map<std::string, Entry> entries_;
    const Entry* current_ = nullptr;
    // The inflation of an entry whose checksum is the caller's.
    int inflateSome(void* buf, int size);
    bool inflating_ = false, inputDone_ = false, streamEnded_ = false;
    z_stream stream_{};
    std::string input_;
    std::uint64_t inflated_ = 0;
    std::uint64_t read_ = 0;
    std::string fault_;
};

// Receives the elements of one XML part, names without their prefix.
class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void start(const char* name, const XML_Char** attrs) = 0;
    virtual void end(const char* name) = 0;
    virtual void text(const char*, int) {}
    // Called after each chunk; false stops the parse.
    virtual bool chunkDone(std::uint64_t /*bytesRead*/) { return true; }

    void stop(std::string fault = {}) {
        if (stopped_) return;
        stopped_ = true;
        fault_ = std::move(fault);
        if (parser_) XML_StopParser(parser_, XML_FALSE);  // none under the plain reader
    }
    bool stopped() const { return stopped_; }
    const std::string& fault() const { return fault_; }

    XML_Parser parser_ = nullptr;
    int depth_ = 0;  // open elements, kept by the parse

  private:
    bool stopped_ = false;
    std::string fault_;
};

// Parses one zip entry through the handler. Empty on success (also when the
// handler stopped without a fault), else the fault.
std::string parseEntry(ZipArchive& zip, const ZipArchive::Entry& entry, XmlHandler& handler);

// Sets the handler's callbacks on a parser made elsewhere.
void attachHandler(XML_Parser parser, XmlHandler& handler);

// "部件 NAME 第 L 行不是正确的 XML（reason）"
std::string xmlFault(const std::string& part, unsigned long line, const char* reason);

}  // namespace zor::xlsx
