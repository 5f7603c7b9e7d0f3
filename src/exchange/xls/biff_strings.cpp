/*
 * Turns the texts of BIFF records into UTF-8. BIFF8 strings go through one of the two
 * readUnicodeString overloads, over ContinuedBytes when the text may cross into further segments
 * or over one buffer when it may not, and both end in appendUtf16Le or appendLatin1. For byte
 * strings, byteString cuts out the bytes and CodePageDecoder converts them, opening its iconv
 * descriptor on first need and keeping it until the code page changes. Malformed characters are
 * replaced, while a BIFF8 string with characters missing makes the read fail.
 */
#include "exchange/xls/biff_strings.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "data/text/text_codec.h"
#include "exchange/xls/byte_order.h"

namespace zor::xls {

namespace {

// Bits of the option byte. kRichSt announces a 16-bit run count and kExtSt a 32-bit size, in that
// order, both ahead of the characters.
constexpr std::uint8_t kHighByte = 0x01, kExtSt = 0x04, kRichSt = 0x08;

}  // namespace

void appendUtf16Le(std::string& out, const unsigned char* p, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t unit = le16(p + 2 * i);
        // Bounded by `units`, so a high half in the last place never reads beyond the buffer.
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            std::uint32_t low = le16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        if (unit >= 0xD800 && unit < 0xE000) unit = 0xFFFD;
        appendUtf8(out, unit);
    }
}

void appendLatin1(std::string& out, const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) appendUtf8(out, p[i]);
}

// A loop, because segments may be empty. It steps over no option byte, so it suits numbers and
// skipped data but not characters.
bool ContinuedBytes::nextSegment() {
    while (segment_ < segments_.size() && at_ >= segments_[segment_].size()) {
        ++segment_;
        at_ = 0;
    }
    return segment_ < segments_.size();
}

// Looks ahead without moving: trailing empty segments still count as the end.
bool ContinuedBytes::atEnd() const {
    for (std::size_t s = segment_; s < segments_.size(); ++s)
        if ((s == segment_ ? at_ : 0) < segments_[s].size()) return false;
    return true;
}

bool ContinuedBytes::readU8(std::uint8_t& v) {
    if (!nextSegment()) return false;
    v = static_cast<std::uint8_t>(segments_[segment_][at_++]);
    return true;
}

// Built from single bytes, so a number split between two segments is still put together. On
// failure v keeps its value, but a byte already read stays consumed.
bool ContinuedBytes::readU16(std::uint16_t& v) {
    std::uint8_t a = 0, b = 0;
    if (!readU8(a) || !readU8(b)) return false;
    v = static_cast<std::uint16_t>(a | (b << 8));
    return true;
}

bool ContinuedBytes::readU32(std::uint32_t& v) {
    std::uint16_t a = 0, b = 0;
    if (!readU16(a) || !readU16(b)) return false;
    v = a | (static_cast<std::uint32_t>(b) << 16);
    return true;
}

bool ContinuedBytes::skip(std::uint64_t n) {
    while (n > 0) {
        if (!nextSegment()) return false;
        std::size_t here = std::min<std::uint64_t>(n, segments_[segment_].size() - at_);
        at_ += here;
        n -= here;
    }
    return true;
}

// Crosses segments by itself instead of through nextSegment(), which would hand over the option
// byte as text. On failure `out` keeps the characters decoded so far.
bool ContinuedBytes::readCharacters(std::size_t count, bool highByte, std::string& out) {
    // A character outside the BMP whose two UTF-16 halves the writer put in
    // two records (LibreOffice does): the high half waits for the low one.
    std::uint32_t pendingHigh = 0;
    auto isHigh = [](std::uint32_t u) { return u >= 0xD800 && u < 0xDC00; };
    while (count > 0) {
        if (segment_ >= segments_.size()) return false;
        if (at_ >= segments_[segment_].size()) {
            // The characters go on in the next CONTINUE, behind a new option byte.
            do {
                ++segment_;
            } while (segment_ < segments_.size() && segments_[segment_].empty());
            if (segment_ >= segments_.size()) return false;
            highByte = (static_cast<std::uint8_t>(segments_[segment_][0]) & kHighByte) != 0;
            at_ = 1;
            continue;
        }
        std::string_view seg = segments_[segment_];
        const std::size_t width = highByte ? 2 : 1;
        // Whole characters only: with 5 bytes left and width 2, two fit. If more are wanted, the
        // odd byte makes `here` 0 on the next pass and the read fails.
        const std::size_t here = std::min(count, (seg.size() - at_) / width);
        if (here == 0) return false;  // half a UTF-16 unit at the end of a record
        const unsigned char* p = bytesOf(seg) + at_;
        if (highByte) {
            std::size_t from = 0, to = here;
            if (pendingHigh) {
                const std::uint32_t low = le16(p);
                if (low >= 0xDC00 && low < 0xE000) {
                    appendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (low - 0xDC00));
                    from = 1;
                } else {
                    appendUtf8(out, 0xFFFD);
                }
                pendingHigh = 0;
            }
            // Holds back a high half that ends this segment, but only while more characters are
            // due. `to > from` keeps a unit just used as a low half out of the test. The held unit
            // still counts in at_ and `count` below, as it has been read.
            if (count > here && to > from && isHigh(le16(p + 2 * (to - 1))))
                pendingHigh = le16(p + 2 * --to);
            appendUtf16Le(out, p + 2 * from, to - from);
        } else {
            // A compressed segment holds no surrogates, so the waiting high half can no longer be
            // completed.
            if (pendingHigh) appendUtf8(out, 0xFFFD);
            pendingHigh = 0;
            appendLatin1(out, p, here);
        }
        at_ += here * width;
        count -= here;
    }
    return true;
}

std::size_t ContinuedBytes::position() const {
    std::size_t before = 0;
    for (std::size_t s = 0; s < segment_ && s < segments_.size(); ++s)
        before += segments_[s].size();
    return before + at_;
}

bool readUnicodeString(ContinuedBytes& in, bool countIs16Bit, std::string& out) {
    out.clear();
    std::uint16_t count = 0;
    std::uint8_t count8 = 0, flags = 0;
    if (countIs16Bit ? !in.readU16(count) : !in.readU8(count8)) return false;
    if (!countIs16Bit) count = count8;
    if (!in.readU8(flags)) return false;
    // Both sizes come before the characters, while the data they measure comes after them and is
    // skipped at the end.
    std::uint16_t runs = 0;
    std::uint32_t extra = 0;
    if ((flags & kRichSt) && !in.readU16(runs)) return false;
    if ((flags & kExtSt) && !in.readU32(extra)) return false;
    if (!in.readCharacters(count, (flags & kHighByte) != 0, out)) return false;
    // Each run takes 4 bytes. The 64-bit sum cannot overflow, and skipping leaves the reader at
    // the next string. If the skip fails the result is false although `out` holds the whole text.
    return in.skip(4ull * runs + extra);
}

bool readUnicodeString(std::string_view data, std::size_t& at, bool countIs16Bit,
                       std::string& out) {
    // Within one record: no continuation, so no second option byte.
    out.clear();
    const std::size_t header = countIs16Bit ? 3 : 2;
    // The first test keeps the subtraction from wrapping when `at` lies beyond the data.
    if (at > data.size() || data.size() - at < header) return false;
    const unsigned char* p = bytesOf(data) + at;
    const std::size_t count = countIs16Bit ? le16(p) : p[0];
    const std::uint8_t flags = p[header - 1];
    std::size_t pos = at + header, runs = 0, extra = 0;
    if (flags & kRichSt) {
        if (data.size() - pos < 2) return false;
        runs = le16(bytesOf(data) + pos);
        pos += 2;
    }
    if (flags & kExtSt) {
        if (data.size() - pos < 4) return false;
        extra = le32(bytesOf(data) + pos);
        pos += 4;
    }
    const std::size_t width = (flags & kHighByte) ? 2 : 1;
    // Dividing the room avoids an overflowing product: 5 bytes left at width 2 hold 2 characters,
    // so a count of 3 fails. `at` is still unchanged on such a return.
    if ((data.size() - pos) / width < count) return false;
    if (width == 2)
        appendUtf16Le(out, bytesOf(data) + pos, count);
    else
        appendLatin1(out, bytesOf(data) + pos, count);
    pos += count * width;
    // Runs and phonetic data may be cut off at the record's end; the text is whole.
    at = std::min<std::size_t>(data.size(), pos + 4 * runs + extra);
    return true;
}

// Yields an empty view when even the length does not fit. The result points into `data` and lives
// no longer than its bytes.
std::string_view byteString(std::string_view data, std::size_t at, bool lengthIs16Bit) {
    const std::size_t header = lengthIs16Bit ? 2 : 1;
    if (at + header > data.size()) return {};
    const unsigned char* p = bytesOf(data) + at;
    std::size_t length = lengthIs16Bit ? le16(p) : p[0];
    return data.substr(at + header, std::min(length, data.size() - at - header));
}

CodePageDecoder::~CodePageDecoder() { close(); }

void CodePageDecoder::close() {
    if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
    iconv_ = nullptr;
    opened_ = false;
}

// Setting the same page again keeps the open descriptor; a new page drops it, and append() opens
// the next one when needed.
void CodePageDecoder::setCodePage(std::uint16_t codePage) {
    if (codePage == codePage_) return;
    close();
    codePage_ = codePage;
}

namespace {

// Names the charset for iconv_open, for example 1251 becomes "CP1251". A name iconv does not know
// is caught in append(), which falls back to CP1252.
std::string charsetOf(std::uint16_t codePage) {
    switch (codePage) {
        case 936:
            return "GB18030";  // decodes everything GBK does, and more
        case 10000:
        case 32768:
            return "MACINTOSH";
        case 65001:
            return "UTF-8";
        case 367:
        case 1200:  // not meaningful for byte strings
        case 32769:
            return "CP1252";
        default:
            return "CP" + std::to_string(codePage);
    }
}

}  // namespace

void CodePageDecoder::append(std::string& out, std::string_view bytes) {
    // Bytes below 0x80 are copied as they are, so plain ASCII text never opens or calls iconv.
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) {
        out.append(bytes);
        return;
    }
    if (!opened_) {
        // Set before the attempt, so a failed open is not repeated for every string. A null iconv_
        // then means Latin-1.
        opened_ = true;
        iconv_t cd = iconv_open("UTF-8", charsetOf(codePage_).c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP1252");
        iconv_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
    }
    if (!iconv_) {
        appendLatin1(out, bytesOf(bytes), bytes.size());
        return;
    }
    auto cd = static_cast<iconv_t>(iconv_);
    // Returns the descriptor to its initial state, so nothing left over from the previous string
    // affects this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buf[1024];
    while (inLeft > 0) {
        char* o = buf;
        std::size_t outLeft = sizeof buf;
        std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        // E2BIG only means buf is full: iconv has advanced `in` and inLeft, and the next pass
        // continues with an empty buffer. Any other error drops one byte, so the loop always ends.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte the code page does not define, or a character cut short.
            out.push_back('?');
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

}  // namespace zor::xls
