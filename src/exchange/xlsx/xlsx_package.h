#pragma once
// The plumbing of the xlsx reader: the zip container with its limits against
// zip bombs, and expat parses of its parts with element names stripped of
// their namespace prefix.
#include <expat.h>
#include <unzip.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct inflate_state;  // ISA-L's inflater (isa-l/igzip_lib.h)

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

    ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    // Empty on success, else the fault.
    std::string open(const std::string& path);

    const Entry* find(std::string_view name) const;
    // Whether some entry's name begins with `prefix` (compared without case).
    bool hasEntryUnder(std::string_view prefix) const;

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
    // The stored bytes of an entry opened raw, read straight from the file:
    // minizip would copy them and sum a checksum over them that nobody needs.
    bool openRaw(const Entry& e, int& method);
    int readRaw(void* buf, int size);
    std::string path_;
    std::FILE* file_ = nullptr;
    std::uint64_t rawLeft_ = 0;
    const Entry* current_ = nullptr;
    // The inflation of an entry whose checksum is the caller's, by ISA-L's
    // inflater (two to three times zlib's speed; it bounds the sheet's read).
    int inflateSome(void* buf, int size);
    bool inflating_ = false, inputDone_ = false, streamEnded_ = false;
    struct FreeInflater {
        void operator()(inflate_state* s) const;
    };
    std::unique_ptr<inflate_state, FreeInflater> inflater_;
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

// An attribute as a view into the parser's text, valid during the call that
// hands it on: its name as written (prefix and all) and its value.
struct XmlAttribute {
    std::string_view name, value;
};

// The local part of an XML name, as a view.
inline std::string_view localName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The value of the attribute whose local name is `name`, or null.
inline const std::string_view* attribute(std::span<const XmlAttribute> attrs,
                                         std::string_view name) {
    for (const XmlAttribute& a : attrs)
        if (localName(a.name) == name) return &a.value;
    return nullptr;
}

// A handler that hears element names (without prefix) and attributes as views
// with their lengths: the plain markup reader calls it so, sparing a copy and
// a strlen of every name; expat's C strings are turned into the same views.
class XmlViewHandler : public XmlHandler {
  public:
    virtual void startElement(std::string_view name, std::span<const XmlAttribute> attrs) = 0;
    virtual void endElement(std::string_view name) = 0;

    void start(const char* name, const XML_Char** attrs) final;
    void end(const char* name) final { endElement(name); }

  private:
    std::vector<XmlAttribute> converted_;  // reused from tag to tag
};

// Parses one zip entry through the handler. Empty on success (also when the
// handler stopped without a fault), else the fault.
std::string parseEntry(ZipArchive& zip, const ZipArchive::Entry& entry, XmlHandler& handler);

// Sets the handler's callbacks on a parser made elsewhere.
void attachHandler(XML_Parser parser, XmlHandler& handler);

// "部件 NAME 第 L 行不是正确的 XML（reason）"
std::string xmlFault(const std::string& part, unsigned long line, const char* reason);

// "部件 NAME 校验和不符（数据已损坏）"
std::string checksumFault(const std::string& part);

}  // namespace zor::xlsx
