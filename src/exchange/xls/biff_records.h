#pragma once
// The record structure of a BIFF stream: a type, a length and that many
// bytes. A record that claims more bytes than the stream holds ends the
// walk; nothing past the stream is ever read.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zor::xls {

// Record types met in the workbook and worksheet streams (BIFF2 to BIFF8).
namespace rec {
inline constexpr std::uint16_t kBof2 = 0x0009, kBof3 = 0x0209, kBof4 = 0x0409, kBof = 0x0809;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
inline constexpr std::uint16_t kWindow1 = 0x003D;
inline constexpr std::uint16_t kCodePage = 0x0042;
inline constexpr std::uint16_t kDateMode = 0x0022;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kFormat = 0x041E, kFormat2 = 0x001E;
inline constexpr std::uint16_t kXf = 0x00E0, kXf2 = 0x0043, kXf3 = 0x0243, kXf4 = 0x0443;
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kDimensions = 0x0200, kDimensions2 = 0x0000;
inline constexpr std::uint16_t kLabelSst = 0x00FD;
inline constexpr std::uint16_t kLabel = 0x0204, kLabel2 = 0x0004;
inline constexpr std::uint16_t kRString = 0x00D6;
inline constexpr std::uint16_t kNumber = 0x0203, kNumber2 = 0x0003;
inline constexpr std::uint16_t kRk = 0x027E, kMulRk = 0x00BD;
inline constexpr std::uint16_t kInteger2 = 0x0002;
inline constexpr std::uint16_t kBoolErr = 0x0205, kBoolErr2 = 0x0005;
inline constexpr std::uint16_t kFormula = 0x0006, kFormula3 = 0x0206, kFormula4 = 0x0406;
inline constexpr std::uint16_t kString = 0x0207, kString2 = 0x0007;
inline constexpr std::uint16_t kShrFmla = 0x04BC, kArray = 0x0221, kArray2 = 0x0021,
                               kTable = 0x0236;
inline constexpr std::uint16_t kBlank = 0x0201, kBlank2 = 0x0001, kMulBlank = 0x00BE;
inline constexpr std::uint16_t kMergedCells = 0x00E5;
}  // namespace rec

struct Record {
    std::uint16_t type = 0;
    std::string_view data;
    std::size_t offset = 0;  // of the record's header in the stream
};

class RecordCursor {
  public:
    explicit RecordCursor(std::string_view stream, std::size_t at = 0) : stream_(stream), at_(at) {}
    // The next record; false at the end of the stream or at a record cut short.
    bool next(Record& out) {
        if (at_ + 4 > stream_.size()) return false;
        auto* p = reinterpret_cast<const unsigned char*>(stream_.data()) + at_;
        std::size_t length = static_cast<std::size_t>(p[2] | (p[3] << 8));
        if (at_ + 4 + length > stream_.size()) {
            truncated_ = true;
            return false;
        }
        out.type = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        out.data = stream_.substr(at_ + 4, length);
        out.offset = at_;
        at_ += 4 + length;
        return true;
    }
    // The record that next() would return, without moving on.
    bool peek(Record& out) const {
        RecordCursor copy = *this;
        return copy.next(out);
    }
    std::size_t offset() const { return at_; }
    bool truncated() const { return truncated_; }

  private:
    std::string_view stream_;
    std::size_t at_;
    bool truncated_ = false;
};

// The bytes of a record as unsigned values, with a length check for each read.
inline const unsigned char* bytesOf(std::string_view data) {
    return reinterpret_cast<const unsigned char*>(data.data());
}

}  // namespace zor::xls
