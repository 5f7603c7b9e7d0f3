/*
 * Indexes the entries of a zip package by normalised name and streams one entry at a time into a
 * buffer, a callback or an Expat parser. minizip reads the directory and locates an entry's data;
 * deflated entries whose checksum the caller sums, and entries that are looked through, are then
 * read over a second file handle and inflated by ISA-L. An entry goes through openEntry, read
 * until it returns 0, and closeEntry. The read state belongs to the archive, so one entry has to
 * be closed before the next is opened. Size and ratio limits are applied to the directory's
 * figures and again to the bytes that come out.
 */
#include "exchange/xlsx/xlsx_package.h"

#include <algorithm>
#include <memory>

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include "data/text/ascii.h"
#include "exchange/read_outcome.h"

namespace zor::xlsx {

namespace {

constexpr std::size_t kMaxEntries = 100000;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

// The depth is raised before start() and lowered before end(), so the root element sees depth 1 in
// start() and 0 in end().
void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
    auto* h = static_cast<XmlHandler*>(data);
    ++h->depth_;
    h->start(localName(name), attrs);
}
void XMLCALL onEnd(void* data, const XML_Char* name) {
    auto* h = static_cast<XmlHandler*>(data);
    --h->depth_;
    h->end(localName(name));
}
void XMLCALL onText(void* data, const XML_Char* s, int len) {
    static_cast<XmlHandler*>(data)->text(s, len);
}

}  // namespace

// Empty on success, else the fault.
std::string ZipArchive::open(const std::string& path) {
    path_ = path;
    zip_ = unzOpen64(path.c_str());
    if (!zip_) return "不是完整的 xlsx 工作簿（zip 目录缺失，文件可能不完整或已损坏）";
    int rc = unzGoToFirstFile(zip_);
    while (rc == UNZ_OK) {
        // Counts the entries stored so far: with 100,000 in the index, one more directory record
        // ends the opening with a fault.
        if (entries_.size() >= kMaxEntries) return "zip 中的条目过多，拒绝读取";
        // The name is read at its stored length (up to 65,535 bytes): minizip
        // leaves a buffer it fills to the end unterminated.
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return "zip 目录已损坏";
        Entry e;
        e.name.resize(info.size_filename);
        if (!e.name.empty() &&
            unzGetCurrentFileInfo64(zip_, nullptr, e.name.data(), static_cast<uLong>(e.name.size()),
                                    nullptr, 0, nullptr, 0) != UNZ_OK)
            return "zip 目录已损坏";
        // The remembered position lets an entry be opened later without searching the directory by
        // name.
        unzGetFilePos64(zip_, &e.pos);
        e.compressed = info.compressed_size;
        e.uncompressed = info.uncompressed_size;
        e.method = static_cast<int>(info.compression_method);
        e.crc = static_cast<std::uint32_t>(info.crc);
        // The key is lower case with forward slashes, so "XL\Workbook.xml" is stored under
        // "xl/workbook.xml"; the entry keeps its own spelling for messages. Lookups lower their
        // argument but leave its slashes alone, so callers must pass forward ones.
        std::string key = lower(e.name);
        std::replace(key.begin(), key.end(), '\\', '/');
        entries_.emplace(std::move(key), std::move(e));
        rc = unzGoToNextFile(zip_);
    }
    // The loop ends on any code but UNZ_OK; only the end-of-list code proves that the whole
    // directory was read.
    if (rc != UNZ_END_OF_LIST_OF_FILE) return "zip 目录已损坏";
    return {};
}

// The pointer leads into the archive's own index, so it must not outlive the archive; null when
// there is no such entry.
const ZipArchive::Entry* ZipArchive::find(std::string_view name) const {
    auto it = entries_.find(lower(name));
    return it == entries_.end() ? nullptr : &it->second;
}

// A plain text prefix: "xl/media" also matches "xl/media2/a.png", so a caller that means a folder
// ends it with a slash.
bool ZipArchive::hasEntryUnder(std::string_view prefix) const {
    const std::string key = lower(prefix);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return e.first.starts_with(key); });
}

ZipArchive::ZipArchive() = default;

// Deleting needs the complete type, which igzip_lib.h provides here.
void ZipArchive::FreeInflater::operator()(inflate_state* s) const { delete s; }

ZipArchive::~ZipArchive() {
    if (zip_) unzClose(zip_);
    if (file_) std::fclose(file_);
}

// minizip opens the entry in raw mode only to find where its data starts; the bytes are then read
// through `file_`, which is opened once and kept. On success minizip's entry stays open and the
// caller has to close it; on failure nothing is left open.
bool ZipArchive::openRaw(const Entry& e, int& method) {
    unz64_file_pos pos = e.pos;
    int level = 0;
    if (unzGoToFilePos64(zip_, &pos) != UNZ_OK ||
        unzOpenCurrentFile2(zip_, &method, &level, 1) != UNZ_OK)
        return false;
    if (!file_) file_ = std::fopen(path_.c_str(), "rb");
    const ZPOS64_T at = unzGetCurrentFileZStreamPos64(zip_);
    if (!file_ || at > static_cast<ZPOS64_T>(INT64_MAX) ||
        fseeko(file_, static_cast<off_t>(at), SEEK_SET) != 0) {
        unzCloseCurrentFile(zip_);
        return false;
    }
    rawLeft_ = e.compressed;
    return true;
}

// As minizip reads an entry raw: its compressed size, and a short read is a fault.
int ZipArchive::readRaw(void* buf, int size) {
    // Never reads past the entry's stored bytes: with 10 left and a size of 4, the calls return 4,
    // 4, 2 and then 0. A negative size counts as 0.
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>(rawLeft_, static_cast<std::uint64_t>(std::max(size, 0))));
    if (n == 0) return 0;
    if (std::fread(buf, 1, n, file_) != n) return -1;
    rawLeft_ -= n;
    return static_cast<int>(n);
}

// Opens an entry for reading; empty on success, else the fault.
std::string ZipArchive::openEntry(const Entry& e, bool checksumByCaller) {
    // Judged from the directory alone, before anything is inflated; read() repeats both limits on
    // the real output.
    if (e.uncompressed > kMaxEntryBytes) return "部件 " + e.name + " 解压后超过 1 GiB，拒绝读取";
    // A compressed size of 0 counts as 1, which keeps the division defined.
    if (e.uncompressed > kRatioCheckedFrom &&
        e.uncompressed / std::max<std::uint64_t>(e.compressed, 1) > kMaxRatio)
        return "部件 " + e.name + " 的压缩比异常（超过 1000 倍），疑似压缩炸弹，拒绝读取";
    unz64_file_pos pos = e.pos;
    const std::string cannot = "部件 " + e.name + " 无法解压（已损坏或使用了不支持的压缩方式）";
    if (unzGoToFilePos64(zip_, &pos) != UNZ_OK) return cannot;
    // Kept as a pointer: read() and closeEntry() use it, so the entry must stay alive until it is
    // closed.
    current_ = &e;
    read_ = 0;
    // Only deflated entries take this way. A stored one goes through minizip even when the caller
    // sums the checksum, and minizip then does the checking.
    if (checksumByCaller && e.method == Z_DEFLATED) {
        // raw: the deflated bytes as stored, to be inflated here
        int method = 0;
        if (!openRaw(e, method)) return cannot;
        if (!inflater_) inflater_.reset(new inflate_state);
        // The inflater is reused from entry to entry, so what the last one left in it has to be
        // cleared here.
        isal_inflate_init(inflater_.get());  // raw deflate, no checksum
        inflating_ = true;
        inputDone_ = streamEnded_ = false;
        inflated_ = 0;
        input_.resize(static_cast<std::size_t>(kChunk));
        return {};
    }
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return cannot;
    return {};
}

// As minizip inflates: never past the size the directory gives, the end of
// the stream ends the entry, and input that runs out before it is a fault.
int ZipArchive::inflateSome(void* buf, int size) {
    if (streamEnded_) return 0;
    inflate_state& z = *inflater_;
    // Capped by what the directory still allows: with 100 bytes declared, 96 delivered and a size
    // of 64, the room is 4. Once all are delivered the room is 0, the loop is skipped and the
    // caller sees the end.
    const auto room = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(size), current_->uncompressed - inflated_));
    z.next_out = static_cast<std::uint8_t*>(buf);
    z.avail_out = room;
    while (z.avail_out > 0) {
        // Input left over from the previous call is used up first; `next_in` points into `input_`,
        // which therefore must not be refilled or resized before that.
        if (z.avail_in == 0 && !inputDone_) {
            const int n = readRaw(input_.data(), kChunk);
            if (n < 0) return -1;
            inputDone_ = n == 0;
            z.next_in = reinterpret_cast<std::uint8_t*>(input_.data());
            z.avail_in = static_cast<std::uint32_t>(n);
        }
        // Remembered to tell a stream that still yields output held in the inflater from one that
        // is stuck with no input left.
        const std::uint32_t before = z.avail_out;
        if (isal_inflate(&z) < 0) return -1;
        if (z.block_state == ISAL_BLOCK_FINISH) {
            streamEnded_ = true;
            break;
        }
        // all input given and nothing more came out: the stream was cut short
        if (inputDone_ && z.avail_in == 0 && z.avail_out == before) return -1;
    }
    const std::uint32_t got = room - z.avail_out;
    inflated_ += got;
    return static_cast<int>(got);
}

bool ZipArchive::closeEntry() {
    // Without a checksum there is nothing to compare, so the other overload only ends the entry
    // and its verdict is dropped.
    if (inflating_) {
        closeEntry(0);
        return true;
    }
    return unzCloseCurrentFile(zip_) == UNZ_OK;
}

// The two overloads hand over to each other according to `inflating_`, so a caller may use this
// one for any entry. The flag is cleared here so that the next entry can go through minizip again.
// An entry abandoned early passes, as its sum covers only a part.
bool ZipArchive::closeEntry(std::uint32_t checksum) {
    if (!inflating_) return closeEntry();
    inflating_ = false;
    unzCloseCurrentFile(zip_);  // raw: it checks nothing
    // minizip checks only an entry read to the size the directory gives
    return inflated_ != current_->uncompressed || checksum == current_->crc;
}

// Returns the bytes delivered, 0 at the end of the entry, or -1 with the reason in `fault_`. Both
// ways of inflating are counted here, so the limits hold for either.
int ZipArchive::read(void* buf, int size) {
    int n = inflating_ ? inflateSome(buf, size)
                       : unzReadCurrentFile(zip_, buf, static_cast<unsigned>(size));
    if (n < 0) {
        fault_ = "部件 " + current_->name + " 解压失败（数据已损坏）";
        return -1;
    }
    read_ += static_cast<std::uint64_t>(n);
    // The sizes in the directory may lie: count what really comes out.
    if (read_ > kMaxEntryBytes) {
        fault_ = "部件 " + current_->name + " 解压后超过 1 GiB，拒绝读取";
        return -1;
    }
    if (read_ > kRatioCheckedFrom &&
        read_ / std::max<std::uint64_t>(current_->compressed, 1) > kMaxRatio) {
        fault_ = "部件 " + current_->name + " 的压缩比异常（超过 1000 倍），疑似压缩炸弹，拒绝读取";
        return -1;
    }
    return n;
}

// True only when the whole entry was seen and `look` accepted each piece; a refusal by `look`, a
// passed limit and damaged data all give false. It shares the file handle and the count of bytes
// left with openEntry's raw way, so it must not run while such an entry is open.
bool ZipArchive::lookThrough(const Entry& e, const std::function<bool(std::string_view)>& look) {
    if (e.uncompressed > kMaxEntryBytes) return false;
    int method = 0;
    // Raw: the deflated bytes as stored, inflated here, without minizip's CRC,
    // by ISA-L's inflater (two to three times zlib's speed).
    if (!openRaw(e, method)) return false;
    std::string in(static_cast<std::size_t>(kChunk), '\0'), out(4 * in.size(), '\0');
    const auto z = std::make_unique<inflate_state>();
    isal_inflate_init(z.get());  // raw deflate, no checksum
    // For any other compression method the loop is skipped, but the entry is still closed below.
    bool ok = method == 0 || method == Z_DEFLATED;
    std::uint64_t inflated = 0;
    bool ended = false;
    while (ok && !ended) {
        const int n = readRaw(in.data(), static_cast<int>(in.size()));
        if (n <= 0) {
            // Running out of input is the normal end of a stored entry, but in a deflated one it
            // means the end mark never came.
            ok = n == 0 && method == 0;  // a deflated stream ends with its end mark
            break;
        }
        if (method == 0) {
            ok = look(std::string_view(in.data(), static_cast<std::size_t>(n)));
            continue;
        }
        z->next_in = reinterpret_cast<std::uint8_t*>(in.data());
        z->avail_in = static_cast<std::uint32_t>(n);
        // Until the piece is in and nothing is left over for a full output.
        bool full = true;
        // A piece may inflate to more than `out` holds. The inflater can then have output waiting
        // though all input is taken, so a full buffer forces another round.
        while (ok && (z->avail_in > 0 || full) && !ended) {
            z->next_out = reinterpret_cast<std::uint8_t*>(out.data());
            z->avail_out = static_cast<std::uint32_t>(out.size());
            const int rc = isal_inflate(z.get());
            const std::size_t got = out.size() - z->avail_out;
            full = z->avail_out == 0;
            inflated += got;
            ended = z->block_state == ISAL_BLOCK_FINISH;
            // The order matters: `look` comes last, so output past a limit never reaches it. The
            // view is good only during the call, as the next round overwrites `out`.
            ok = rc >= 0 && inflated <= kMaxEntryBytes &&
                 (inflated <= kRatioCheckedFrom ||
                  inflated / std::max<std::uint64_t>(e.compressed, 1) <= kMaxRatio) &&
                 look(std::string_view(out.data(), got));
        }
    }
    unzCloseCurrentFile(zip_);
    return ok;
}

void XmlViewHandler::start(const char* name, const XML_Char** attrs) {
    converted_.clear();
    // Expat passes names and values in turn, closed by a null. The list is reused for the next
    // start tag, so startElement must not hold on to it.
    for (; *attrs; attrs += 2) converted_.push_back({attrs[0], attrs[1]});
    startElement(name, converted_);
}

void attachHandler(XML_Parser parser, XmlHandler& handler) {
    handler.parser_ = parser;
    // Stored as an XmlHandler pointer, the very type the callbacks cast back to; a pointer to a
    // derived class could have another address.
    XML_SetUserData(parser, &handler);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
}

std::string xmlFault(const std::string& part, unsigned long line, const char* reason) {
    return "部件 " + part + " 第 " + std::to_string(line) + " 行不是正确的 XML（" + reason + "）";
}

std::string checksumFault(const std::string& part) {
    return "部件 " + part + " 校验和不符（数据已损坏）";
}

// Parses one zip entry through the handler. Empty on success (also when the
// handler stopped without a fault), else the fault.
std::string parseEntry(ZipArchive& zip, const ZipArchive::Entry& entry, XmlHandler& handler) {
    if (std::string fault = zip.openEntry(entry); !fault.empty()) return fault;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        zip.closeEntry();
        return std::string(faultText(ReadFault::OutOfMemory));
    }
    attachHandler(parser, handler);
    std::string fault;
    for (;;) {
        // The entry is inflated straight into Expat's own buffer, which saves a copy of each
        // piece.
        void* buf = XML_GetBuffer(parser, kChunk);
        if (!buf) {
            fault = std::string(faultText(ReadFault::OutOfMemory));
            break;
        }
        int n = zip.read(buf, kChunk);
        if (n < 0) {
            fault = zip.fault();
            break;
        }
        // The empty read at the end is passed on as the final piece, so that Expat reports
        // elements left open or an entry with no XML in it.
        if (XML_ParseBuffer(parser, n, n == 0) != XML_STATUS_OK) {
            // A handler that stops the parser also makes this call fail, so it is asked first;
            // otherwise its stop would be reported as malformed XML.
            if (handler.stopped()) {
                fault = handler.fault();
            } else {
                fault = xmlFault(entry.name, XML_GetCurrentLineNumber(parser),
                                 XML_ErrorString(XML_GetErrorCode(parser)));
            }
            break;
        }
        if (n == 0) break;
        if (!handler.chunkDone(zip.bytesRead())) break;
    }
    bool checksumOk = zip.closeEntry();
    // An earlier fault takes precedence, and after a handler's stop the checksum is not judged,
    // since the rest of the entry was not read.
    if (fault.empty() && !handler.stopped() && !checksumOk) fault = checksumFault(entry.name);
    XML_ParserFree(parser);
    // The handler outlives the parser and must not keep a pointer to freed memory.
    handler.parser_ = nullptr;
    return fault;
}

}  // namespace zor::xlsx
