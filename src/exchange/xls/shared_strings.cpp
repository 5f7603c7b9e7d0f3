/*
 * Decodes the SST record and the CONTINUE records behind it into one block of text, where string i
 * lies between offsets_[i] and offsets_[i + 1].
 */
#include "exchange/xls/shared_strings.h"

#include "exchange/xls/biff_strings.h"
#include "exchange/xls/byte_order.h"

namespace zor::xls {

void SharedStringTable::read(std::string_view stream, std::size_t offset) {
    RecordCursor after(stream, offset);
    Record sst;
    if (!after.next(sst) || sst.type != rec::kSst) return;
    std::vector<std::string_view> segments;
    // The string count is at byte 4 and the strings start at byte 8; a shorter record gives no
    // strings.
    std::uint32_t unique = sst.data.size() >= 8 ? le32(bytesOf(sst.data) + 4) : 0;
    segments.push_back(sst.data.size() >= 8 ? sst.data.substr(8) : std::string_view());
    std::size_t bytes = segments.back().size();
    for (Record next; after.peek(next) && next.type == rec::kContinue;) {
        after.next(next);
        segments.push_back(next.data);
        bytes += next.data.size();
    }
    ContinuedBytes in(std::move(segments));
    // Each string takes at least 3 bytes: the count cannot exceed what is there.
    offsets_.reserve(std::min<std::size_t>(unique, bytes / 3) + 1);
    arena_.reserve(bytes + bytes / 2);
    std::string text;
    for (std::uint32_t i = 0; i < unique; ++i) {
        // Cells refer to strings by position, so skipping a bad one would shift all later indexes.
        if (!readUnicodeString(in, true, text)) break;
        arena_ += text;
        offsets_.push_back(arena_.size());
    }
}

}  // namespace zor::xls
