#pragma once
// Texts in BIFF records: UTF-16 or compressed (Latin-1) characters in BIFF8,
// byte strings in the workbook's code page before it. A BIFF8 string may go
// on in the CONTINUE records that follow its record; each continuation starts
// with a fresh option byte telling how its characters are stored.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/xls/biff_records.h"

namespace zor::xls {

// Appends UTF-8 for `units` UTF-16LE code units at p; a lone surrogate becomes U+FFFD.
void appendUtf16Le(std::string& out, const unsigned char* p, std::size_t units);
// Appends UTF-8 for bytes that are the low halves of UTF-16 units (code points below 256).
void appendLatin1(std::string& out, const unsigned char* p, std::size_t n);

// The payload of a record and of the CONTINUE records after it, read as one
// sequence of bytes. Reads past the end fail and leave the reader exhausted.
class ContinuedBytes {
  public:
    ContinuedBytes() = default;
    explicit ContinuedBytes(std::vector<std::string_view> segments)
        : segments_(std::move(segments)) {}
    bool readU8(std::uint8_t& v);
    bool readU16(std::uint16_t& v);
    bool readU32(std::uint32_t& v);
    bool skip(std::uint64_t n);
    // `count` characters, starting compressed or not as `highByte` says; at
    // every continuation a new option byte decides for the characters in it.
    bool readCharacters(std::size_t count, bool highByte, std::string& out);
    bool atEnd() const;
    // Bytes read so far, over all segments.
    std::size_t position() const;

  private:
    bool nextSegment();
    std::vector<std::string_view> segments_;
    std::size_t segment_ = 0, at_ = 0;
};

// A BIFF8 XLUnicodeRichExtendedString: a 16-bit (or 8-bit) count of
// characters, the option byte, rich-text runs and phonetic data that are skipped.
bool readUnicodeString(ContinuedBytes& in, bool countIs16Bit, std::string& out);

// The same string inside one record at `at`; false when it runs past the record.
// `at` moves past the string.
bool readUnicodeString(std::string_view data, std::size_t& at, bool countIs16Bit, std::string& out);

// A byte string of BIFF2-BIFF7 at `at`: an 8- or 16-bit length and that many
// bytes, cut at the record's end.
std::string_view byteString(std::string_view data, std::size_t at, bool lengthIs16Bit);

// Byte strings of BIFF2-BIFF7 in the workbook's code page, turned into UTF-8.
class CodePageDecoder {
  public:
    CodePageDecoder() = default;
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    // The Windows code page number of the CODEPAGE record (1252 when absent).
    void setCodePage(std::uint16_t codePage);
    void append(std::string& out, std::string_view bytes);

  private:
    void close();
    void* iconv_ = nullptr;  // iconv_t
    std::uint16_t codePage_ = 1252;
    bool opened_ = false;
};

}  // namespace zor::xls
