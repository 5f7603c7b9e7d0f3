/*
 * Opens a compound file over a byte source and hands out its streams by directory number. open()
 * checks the header, then loads the allocation table and after it the directory, which is itself a
 * chain through that table. findStream() picks an entry, and readStream() follows the entry's
 * chain, through the sector table for large streams or inside the mini stream for those below the
 * cutoff. Faults travel as strings, and an empty one means success. The source is kept by pointer
 * and a stream view points into it or into the caller's storage, so these must outlive the view.
 */
#include "exchange/xls/cfb_container.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "exchange/xls/byte_order.h"

namespace zor::xls {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// Also serves readMiniStream() as the mark for "no sector loaded yet".
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint8_t kStream = 2, kRoot = 5;

// The bracket opened here is closed by damaged(), so each reason is worded to stand inside it.
const char kDamaged[] = "已损坏（OLE 复合文件";

std::string damaged(const char* what) { return std::string(kDamaged) + what + "）"; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

}  // namespace

std::size_t MemorySource::readAt(std::uint64_t offset, void* into, std::size_t n) {
    // Must come before the subtraction below, which would wrap for an offset past the end.
    if (offset >= bytes_.size()) return 0;
    std::size_t got = std::min<std::uint64_t>(n, bytes_.size() - offset);
    std::memcpy(into, bytes_.data() + offset, got);
    return got;
}

// mapped_ is set only by a successful mmap, so it doubles as the flag for munmap. Views handed out
// by whole() end with this object.
FileSource::~FileSource() {
    if (!mapped_.empty()) ::munmap(const_cast<char*>(mapped_.data()), mapped_.size());
    if (fd_ >= 0) ::close(fd_);
}

bool FileSource::open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    size_ = static_cast<std::uint64_t>(st.st_size);
    // mmap refuses a length of zero, and files of 4 GiB or more are left unmapped too; both are
    // read with pread.
    if (size_ > 0 && size_ < (std::uint64_t{1} << 32)) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd_, 0);
        // A failed mapping is no fault: mapped_ stays empty and readAt() takes the pread path.
        if (p != MAP_FAILED) mapped_ = std::string_view(static_cast<const char*>(p), size_);
    }
    return true;
}

std::size_t FileSource::readAt(std::uint64_t offset, void* into, std::size_t n) {
    if (!mapped_.empty()) return MemorySource(mapped_).readAt(offset, into, n);
    std::size_t done = 0;
    auto* out = static_cast<unsigned char*>(into);
    // pread may return fewer bytes than asked, so it is repeated until n bytes are there. End of
    // file and a read error both end the loop, and the caller sees a short count.
    while (done < n) {
        ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool hasCompoundFileSignature(std::string_view head) {
    // substr cuts to what is there, so a head shorter than the signature compares unequal.
    return head.substr(0, kCompoundFileSignature.size()) == kCompoundFileSignature;
}

std::string CompoundFile::readSector(std::uint32_t sector, unsigned char* into) {
    if (sector >= sectorCount_) return damaged("的扇区编号超出了文件");
    // The header takes the room of one whole sector, hence the + 1: with 512-byte sectors, sector
    // 0 starts at byte 512 and sector 3 at 2048. Widening first keeps the product from overflowing
    // 32 bits.
    std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * sectorSize_;
    std::size_t got = source_->readAt(offset, into, sectorSize_);
    // A file cut short inside its last sector: the missing bytes read as zero.
    std::memset(into + got, 0, sectorSize_ - got);
    return {};
}

// Each table slot holds the number of the sector that follows: a table of {2, end, 1} started at 0
// gives 0, 2, 1. Reaching the limit or ending before it is no fault, so callers must size their
// data by out and not by the limit.
std::string CompoundFile::chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                std::uint64_t limit, std::vector<std::uint32_t>& out) const {
    out.clear();
    std::vector<bool> seen(table.size(), false);
    std::uint32_t at = start;
    while (at != kEndOfChain && out.size() < limit) {
        // As the very first number the free marker is still a fault, caught by the range check
        // below.
        if (at == kFreeSector && !out.empty()) break;  // some writers end a chain this way
        // This guards the table lookup only. The table can have more slots than the file has
        // sectors, so readers check against sectorCount_ again.
        if (at >= table.size()) return damaged("的扇区链指向文件之外");
        if (seen[at]) return damaged("的扇区链成环");
        seen[at] = true;
        out.push_back(at);
        at = table[at];
    }
    return {};
}

std::string CompoundFile::readFat(const unsigned char* header) {
    // The sectors of the table: 109 numbers in the header, the rest in a
    // chain of DIFAT sectors whose last number points to the next one.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t declared = le32(header + 0x2C);
    auto take = [&](std::uint32_t s) {
        // Unused slots hold the free marker, which is above any sector count and so drops out
        // here.
        if (s < sectorCount_) fatSectors.push_back(s);
    };
    for (std::size_t i = 0; i < 109; ++i) take(le32(header + 0x4C + 4 * i));
    std::uint32_t difat = le32(header + 0x44);
    std::vector<unsigned char> buf(sectorSize_);
    // A 512-byte DIFAT sector has 128 numbers: 127 table sectors and, in the last slot, the link.
    const std::uint32_t perSector = sectorSize_ / 4;
    // Enough table for every sector of the file is all that can matter.
    const std::uint64_t needed =
        (static_cast<std::uint64_t>(sectorCount_) + perSector - 1) / perSector;
    // With 1000 sectors of 512 bytes, needed is (1000 + 127) / 128 = 8, so eight usable numbers in
    // the header already make the DIFAT chain unnecessary.
    for (std::uint32_t hops = 0; difat < sectorCount_ && fatSectors.size() < needed; ++hops) {
        // A loop whose sectors add nothing to fatSectors would never meet the size condition; a
        // chain without repeats cannot be longer than the file's sector count.
        if (hops > sectorCount_) return damaged("的 DIFAT 链成环");
        if (std::string fault = readSector(difat, buf.data()); !fault.empty()) return fault;
        for (std::uint32_t i = 0; i + 1 < perSector; ++i) take(le32(buf.data() + 4 * i));
        difat = le32(buf.data() + 4 * (perSector - 1));
    }
    // The declared count can only shorten the list. Zero, or more than was found, is ignored.
    if (declared > 0 && declared < fatSectors.size()) fatSectors.resize(declared);
    if (fatSectors.size() > needed) fatSectors.resize(needed);
    if (fatSectors.empty()) return damaged("没有扇区分配表");
    // Slot k of the i-th table sector describes sector i * perSector + k: with 128 per sector,
    // slot 5 of the second one is sector 133.
    fat_.resize(fatSectors.size() * perSector);
    for (std::size_t i = 0; i < fatSectors.size(); ++i) {
        if (std::string fault = readSector(fatSectors[i], buf.data()); !fault.empty()) return fault;
        for (std::uint32_t k = 0; k < perSector; ++k)
            fat_[i * perSector + k] = le32(buf.data() + 4 * k);
    }
    return {};
}

std::string CompoundFile::readDirectory(std::uint32_t first) {
    std::vector<std::uint32_t> sectors;
    if (std::string fault = chain(fat_, first, sectorCount_, sectors); !fault.empty()) return fault;
    if (sectors.empty()) return damaged("没有目录");
    std::vector<unsigned char> buf(sectorSize_);
    // Entries of every type are appended, unused ones too, because left, right and child name an
    // entry by its position in entries_.
    for (std::uint32_t s : sectors) {
        if (std::string fault = readSector(s, buf.data()); !fault.empty()) return fault;
        for (std::size_t off = 0; off + kEntrySize <= sectorSize_; off += kEntrySize) {
            const unsigned char* e = buf.data() + off;
            Entry entry;
            // The name field is 64 bytes long; a larger length would run into the fields behind
            // it.
            std::size_t nameBytes = std::min<std::size_t>(le16(e + 0x40), 64);
            for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
                std::uint16_t unit = le16(e + i);
                if (unit == 0) break;
                // One character per UTF-16 unit keeps the length right, so a name with foreign
                // letters cannot match a shorter ASCII one.
                entry.name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
            }
            entry.type = e[0x42];
            entry.left = le32(e + 0x44);
            entry.right = le32(e + 0x48);
            entry.child = le32(e + 0x4C);
            entry.start = le32(e + 0x74);
            entry.size = le32(e + 0x78);  // the high half is unused in 512-byte files
            if (sectorSize_ == 4096) entry.size |= static_cast<std::uint64_t>(le32(e + 0x7C)) << 32;
            entries_.push_back(std::move(entry));
        }
    }
    // findStream() and readMiniStream() use entries_[0] as the root without checking again.
    if (entries_.empty() || entries_[0].type != kRoot) return damaged("的根目录项不正确");
    return {};
}

// Call it once for each object and before any other method: entries_ is appended to, not cleared.
std::string CompoundFile::open(ByteSource& source) {
    source_ = &source;
    unsigned char header[kHeaderSize] = {};
    // The 109 table numbers start at 0x4C and end at byte 512, so the full header must be present.
    if (source.readAt(0, header, kHeaderSize) < 0x4C + 4 * 109 ||
        !hasCompoundFileSignature(
            std::string_view(reinterpret_cast<const char*>(header), kHeaderSize)))
        return damaged("头不完整");
    std::uint16_t shift = le16(header + 0x1E);
    if (shift != 9 && shift != 12) return damaged("的扇区大小不正确");
    sectorSize_ = 1u << shift;
    if (source.size() <= sectorSize_) return damaged("只有文件头");
    // Rounds up so that a sector cut short still counts: 1300 bytes with 512-byte sectors leave
    // 788 after the header, which makes 2.
    std::uint64_t sectors = (source.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;
    // The cap stays below the end and free markers, so a test against sectorCount_ rejects those
    // as well.
    sectorCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, 0xFFFFFFF0u));
    miniCutoff_ = le32(header + 0x38);
    // The cutoff decides which table a stream is read through, so an implausible one is replaced
    // by the usual 4096.
    if (miniCutoff_ == 0 || miniCutoff_ > 0x100000) miniCutoff_ = 4096;
    firstMiniFat_ = le32(header + 0x3C);
    if (std::string fault = readFat(header); !fault.empty()) return fault;
    return readDirectory(le32(header + 0x30));
}

int CompoundFile::findStream(std::initializer_list<std::string_view> names) const {
    // The root's children form a tree through their left, right and child links.
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::uint32_t> pending{entries_[0].child};
    int best = -1;
    std::size_t bestRank = names.size();
    while (!pending.empty()) {
        std::uint32_t id = pending.back();
        pending.pop_back();
        // Missing links, numbers outside the directory and entries already visited end here, so a
        // looped tree still finishes.
        if (id == kNoStream || id >= entries_.size() || seen[id]) continue;
        seen[id] = true;
        const Entry& e = entries_[id];
        // Siblings are queued before the type check, since a storage can lead to streams beside
        // it. Its child link is not followed, which keeps nested streams out.
        pending.push_back(e.left);
        pending.push_back(e.right);
        if (e.type != kStream) continue;
        std::size_t rank = 0;
        for (std::string_view name : names) {
            // For the names "Workbook", "Book", a Book met first gets rank 1 and a later Workbook
            // replaces it with rank 0. Between equal names the first one met stays.
            if (rank < bestRank && sameNameIgnoringCase(e.name, name)) {
                best = static_cast<int>(id);
                bestRank = rank;
            }
            ++rank;
        }
    }
    if (best >= 0) return best;
    // A damaged tree: any stream of that name, outside a storage or not.
    for (std::size_t rank = 0; rank < names.size(); ++rank)
        for (std::size_t id = 1; id < entries_.size(); ++id)
            if (entries_[id].type == kStream &&
                sameNameIgnoringCase(entries_[id].name, *(names.begin() + rank)))
                return static_cast<int>(id);
    return -1;
}

std::string CompoundFile::readMiniStream(const Entry& entry, std::string& out) {
    if (!miniFatRead_) {
        // The mini table is loaded with the first small stream and kept for the following ones.
        miniFatRead_ = true;
        std::vector<std::uint32_t> sectors;
        if (std::string fault = chain(fat_, firstMiniFat_, sectorCount_, sectors); !fault.empty())
            return fault;
        std::vector<unsigned char> buf(sectorSize_);
        for (std::uint32_t s : sectors) {
            if (std::string fault = readSector(s, buf.data()); !fault.empty()) return fault;
            for (std::uint32_t k = 0; k < sectorSize_ / 4; ++k)
                miniFat_.push_back(le32(buf.data() + 4 * k));
        }
    }
    std::vector<std::uint32_t> rootSectors, miniSectors;
    // The root entry's own chain holds the mini stream, in which small streams lie in pieces of 64
    // bytes.
    const Entry& root = entries_[0];
    if (std::string fault = chain(fat_, root.start, sectorCount_, rootSectors); !fault.empty())
        return fault;
    // 130 bytes need (130 + 63) / 64 = 3 mini sectors. Size zero gives limit 0 and an empty
    // result, whatever the entry's start holds.
    const std::uint64_t limit = (entry.size + kMiniSectorSize - 1) / kMiniSectorSize;
    if (std::string fault = chain(miniFat_, entry.start, limit, miniSectors); !fault.empty())
        return fault;
    out.assign(miniSectors.size() * kMiniSectorSize, '\0');
    std::vector<unsigned char> buf(sectorSize_);
    std::uint32_t loaded = kFreeSector;
    const std::uint32_t perSector = sectorSize_ / kMiniSectorSize;
    for (std::size_t i = 0; i < miniSectors.size(); ++i) {
        // With 8 mini sectors in a 512-byte sector, number 19 lies in the root chain's sector at
        // index 2, slot 3, byte 192.
        std::uint32_t index = miniSectors[i] / perSector;
        if (index >= rootSectors.size()) return damaged("的小扇区在小数据流之外");
        // Neighbouring mini sectors mostly share a sector, which is then read only once.
        if (rootSectors[index] != loaded) {
            loaded = rootSectors[index];
            if (std::string fault = readSector(loaded, buf.data()); !fault.empty()) return fault;
        }
        std::memcpy(out.data() + i * kMiniSectorSize,
                    buf.data() + (miniSectors[i] % perSector) * kMiniSectorSize, kMiniSectorSize);
    }
    // Cuts the padding of the last piece, 192 bytes down to 130 in the example above. A chain that
    // ended early leaves the result shorter than entry.size.
    if (out.size() > entry.size) out.resize(entry.size);
    return {};
}

std::string CompoundFile::readStream(int id, std::string& storage, std::string_view& stream) {
    storage.clear();
    stream = {};
    // Refuses the -1 of findStream() and also 0, the root, which is not a stream.
    if (id <= 0 || static_cast<std::size_t>(id) >= entries_.size())
        return damaged("的目录项不存在");
    const Entry& entry = entries_[static_cast<std::size_t>(id)];
    if (entry.size < miniCutoff_) {
        std::string fault = readMiniStream(entry, storage);
        stream = storage;
        return fault;
    }
    std::vector<std::uint32_t> sectors;
    const std::uint64_t limit = (entry.size + sectorSize_ - 1) / sectorSize_;
    if (std::string fault = chain(fat_, entry.start, limit, sectors); !fault.empty()) return fault;
    // The size is at least the cutoff here and so not zero; no sectors means the start was the end
    // marker, and the stream is empty without a fault.
    if (sectors.empty()) return {};
    const std::size_t size =
        std::min<std::uint64_t>(entry.size, sectors.size() * std::uint64_t{sectorSize_});
    const std::uint64_t first = (static_cast<std::uint64_t>(sectors[0]) + 1) * sectorSize_;
    const std::string_view whole = source_->whole();
    // Both tests are needed: 4, 6, 5, 7 has the right last number but is not sorted. chain() lets
    // no sector repeat, so sorted numbers with the right span have no gaps.
    const bool consecutive = sectors.back() == sectors[0] + sectors.size() - 1 &&
                             std::is_sorted(sectors.begin(), sectors.end());
    // Fails for a source that is not in memory, and for a stream reaching past the end of the
    // file, which the copy below fills up with zeros.
    if (consecutive && first + size <= whole.size()) {
        stream = whole.substr(first, size);  // the usual layout: no copy at all
        return {};
    }
    storage.resize(sectors.size() * static_cast<std::size_t>(sectorSize_));
    auto* data = reinterpret_cast<unsigned char*>(storage.data());
    // Runs of consecutive sectors are read at once.
    for (std::size_t i = 0, run = 1; i < sectors.size(); i += run) {
        run = 1;
        while (i + run < sectors.size() && sectors[i + run] == sectors[i] + run) ++run;
        // The last sector of a run is its highest, so this one check covers the run. Sectors 4, 5,
        // 6, 9 make two runs.
        if (sectors[i + run - 1] >= sectorCount_) return damaged("的扇区编号超出了文件");
        const std::size_t bytes = run * sectorSize_;
        std::size_t got =
            source_->readAt((static_cast<std::uint64_t>(sectors[i]) + 1) * sectorSize_,
                            data + i * sectorSize_, bytes);
        std::memset(data + i * sectorSize_ + got, 0, bytes - got);
    }
    storage.resize(size);
    stream = storage;
    return {};
}

}  // namespace zor::xls
