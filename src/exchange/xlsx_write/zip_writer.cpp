/*
 * Writes a zip archive through one descriptor, mostly front to back, with offset_ holding the
 * place of the next byte. A whole entry is compressed before its header goes out, so that header
 * is final at once. A streamed entry gets a provisional header and a gap, and endStreamed() goes
 * back to fill both. The calls run open(), then the entries one after another, then finish(),
 * which builds the central directory from the entries recorded on the way.
 */
#include "exchange/xlsx_write/zip_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "exchange/atomic_file.h"
#include "exchange/xlsx/xlsx_checksum.h"
#include "exchange/xlsx_write/parallel_deflate.h"

namespace zor {

namespace {

// In a 32-bit field this value says that the real one is in the ZIP64 extra field, so a size or
// offset equal to it already counts as too large.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
// Every entry is dated 1980-01-01 00:00 (MS-DOS time 0, date 0x21), as
// spreadsheet programs date theirs; the workbook's own time is in its properties.
constexpr std::uint16_t kDosDate = 0x21;
constexpr std::uint16_t kDeflated = 8;

void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, and put16 low byte first, whatever the host's order: 0x04034b50 goes out as 50
// 4B 03 04.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}
// Callers pass false only when v is below kMax32, so the cast loses nothing.
std::uint32_t low32(std::uint64_t v, bool zip64) {
    return zip64 ? kMax32 : static_cast<std::uint32_t>(v);
}

std::string writeReason(int err) { return "写入文件时出错（" + systemReason(err) + "）"; }

}  // namespace

ZipWriter::~ZipWriter() {
    if (fd_ >= 0) ::close(fd_);
}

std::string ZipWriter::open(const std::string& path) {
    // Without O_CREAT the file must exist already; what it held is cut away.
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd_ < 0 ? writeReason(errno) : std::string();
}

std::string ZipWriter::write(std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing is reported as a full disk; going on would loop forever.
        if (n <= 0) return writeReason(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    offset_ += bytes.size();
    return {};
}

// pwrite moves neither the descriptor's position nor offset_, so finish() still writes at the end
// after the gap is filled.
std::string ZipWriter::writeAt(std::uint64_t offset, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return writeReason(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// The length depends only on the name and zip64 (30 bytes, the name, 20 more for ZIP64), never on
// the sizes. endStreamed() relies on this to write the final header exactly over the provisional
// one.
std::string ZipWriter::localHeader(const Entry& e) const {
    std::string h;
    put32(h, 0x04034b50);
    put16(h, e.zip64 ? 45 : 20);  // version needed
    put16(h, 0);                  // flags
    put16(h, kDeflated);
    put16(h, 0);  // time
    put16(h, kDosDate);
    put32(h, e.crc);
    put32(h, low32(e.deflated, e.needs64()));
    put32(h, low32(e.size, e.needs64()));
    put16(h, static_cast<std::uint32_t>(e.name.size()));
    put16(h, e.zip64 ? 20 : 0);
    h += e.name;
    if (e.zip64) {
        put16(h, 0x0001);
        put16(h, 16);
        put64(h, e.size);
        put64(h, e.deflated);
    }
    return h;
}

std::string ZipWriter::addWhole(std::string_view name, std::string_view content) {
    Entry e;
    e.name = name;
    e.crc = xlsx::crc32Of(content);
    e.size = content.size();
    e.offset = offset_;
    std::string deflated;
    deflateBlock(content, true, deflated);
    e.deflated = deflated.size();
    if (std::string r = write(localHeader(e)); !r.empty()) return r;
    if (std::string r = write(deflated); !r.empty()) return r;
    entries_.push_back(std::move(e));
    return {};
}

std::string ZipWriter::beginStreamed(std::string_view name, bool large, std::uint64_t reserved) {
    Entry e;
    e.name = name;
    e.zip64 = large;
    e.offset = offset_;
    if (std::string r = write(localHeader(e)); !r.empty()) return r;
    reservedAt_ = offset_;
    reserved_ = reserved;
    // The gap counts as written, and the seek makes append() start behind it. A large entry at
    // 1000 with a 9-byte name has a 59-byte header, so with 200 reserved the gap is at 1059 and
    // the stream starts at 1259.
    offset_ += reserved;
    if (::lseek(fd_, static_cast<off_t>(offset_), SEEK_SET) < 0) return writeReason(errno);
    entries_.push_back(std::move(e));
    return {};
}

std::string ZipWriter::append(std::string_view deflated) { return write(deflated); }

// deflatedSize must include the reserved bytes, as the entry's data starts right after its header.
std::string ZipWriter::endStreamed(std::string_view reservedBytes, std::uint32_t crc,
                                   std::uint64_t deflatedSize, std::uint64_t size) {
    // The streamed entry must still be the last one, so no other may be added before it ends.
    Entry& e = entries_.back();
    // A header begun without the ZIP64 field has no room for such sizes, and adding it now would
    // overwrite data.
    if (!e.zip64 && (deflatedSize >= kMax32 || size >= kMax32))
        return "工作簿的工作表超过了4 GB，没有导出";
    e.crc = crc;
    e.deflated = deflatedSize;
    e.size = size;
    if (reservedBytes.size() != reserved_) return "工作簿写入出错（表头的长度不对）";
    if (std::string r = writeAt(reservedAt_, reservedBytes); !r.empty()) return r;
    return writeAt(e.offset, localHeader(e));
}

std::string ZipWriter::finish() {
    std::string dir;
    for (const Entry& e : entries_) {
        // The ZIP64 fields only where the values need them: minizip reads
        // them in the central directory only when they do.
        const bool sizes64 = e.needs64(), offset64 = e.offset >= kMax32;
        const bool extra = sizes64 || offset64;
        put32(dir, 0x02014b50);
        put16(dir, extra ? 45 : 20);  // made by (MS-DOS attributes)
        put16(dir, extra ? 45 : 20);  // needed
        put16(dir, 0);
        put16(dir, kDeflated);
        put16(dir, 0);
        put16(dir, kDosDate);
        put32(dir, e.crc);
        put32(dir, low32(e.deflated, sizes64));
        put32(dir, low32(e.size, sizes64));
        put16(dir, static_cast<std::uint32_t>(e.name.size()));
        // Sizes take 16 bytes and the offset 8, after 4 of tag and length: a small entry starting
        // past 4 GB gets a 12-byte field, one needing both gets 28.
        const std::uint32_t extraData = (sizes64 ? 16 : 0) + (offset64 ? 8 : 0);
        put16(dir, extra ? 4 + extraData : 0);
        put16(dir, 0);  // comment
        put16(dir, 0);  // disk
        put16(dir, 0);  // internal attributes
        put32(dir, 0);  // external attributes
        put32(dir, low32(e.offset, offset64));
        dir += e.name;
        if (extra) {
            put16(dir, 0x0001);
            put16(dir, extraData);
            if (sizes64) {
                put64(dir, e.size);
                put64(dir, e.deflated);
            }
            if (offset64) put64(dir, e.offset);
        }
    }
    const std::uint64_t dirAt = offset_;
    // Measured before the end records join the same buffer, as they are not part of the directory.
    const std::uint64_t dirSize = dir.size();
    const bool end64 = dirAt >= kMax32;
    if (end64) {  // the ZIP64 end record, and where it is
        put32(dir, 0x06064b50);
        put64(dir, 44);  // the record's size after this field
        put16(dir, 45);
        put16(dir, 45);
        put32(dir, 0);
        put32(dir, 0);
        put64(dir, entries_.size());
        put64(dir, entries_.size());
        put64(dir, dirSize);
        put64(dir, dirAt);
        put32(dir, 0x07064b50);
        put32(dir, 0);
        // The ZIP64 end record starts right where the directory stops.
        put64(dir, dirAt + dirSize);
        put32(dir, 1);
    }
    put32(dir, 0x06054b50);
    put16(dir, 0);
    put16(dir, 0);
    put16(dir, static_cast<std::uint32_t>(entries_.size()));
    put16(dir, static_cast<std::uint32_t>(entries_.size()));
    put32(dir, static_cast<std::uint32_t>(dirSize));
    put32(dir, low32(dirAt, end64));
    put16(dir, 0);  // comment
    if (std::string r = write(dir); !r.empty()) return r;
    const int fd = fd_;
    // Cleared before closing, so the destructor never closes the descriptor again, even when close
    // fails.
    fd_ = -1;
    return ::close(fd) != 0 ? writeReason(errno) : std::string();
}

}  // namespace zor
