/*
 * Keeps distinct texts in TextSet and indexes outside ones in TextViewIndex, both by linear
 * probing over 64-bit slots. A probe starts at the hash's low bits, skips slots whose tag or text
 * differs, and stops at a match or an empty slot. TextSet must grow before it probes for an
 * insert, while TextViewIndex gets its full size when constructed.
 */
#include "data/text_set.h"

#include <functional>

namespace zor {

namespace {

constexpr std::uint64_t kIndexBits = 0xFFFFFFFFu;

std::uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Clears the low half to leave room for the index: 0x1234567800000005 becomes 0x1234567800000000.
std::uint64_t tagOf(std::uint64_t hash) { return hash >> 32 << 32; }

}  // namespace

TextSet::TextSet(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) insert(t);
}

// Needs a table with at least one empty slot; insert provides it by growing first, and contains by
// returning early on an empty set.
std::size_t TextSet::slotOf(std::string_view text, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t pos = static_cast<std::size_t>(hash) & mask;; pos = (pos + 1) & mask) {
        const std::uint64_t slot = slots_[pos];
        if (slot == 0) return pos;
        // The tag is compared first, so the stored text is read only when the high hash bits
        // agree.
        if ((slot & ~kIndexBits) == tagOf(hash) &&
            textOf(entries_[(slot & kIndexBits) - 1]) == text)
            return pos;
    }
}

void TextSet::grow() {
    std::vector<std::uint64_t> old;
    old.swap(slots_);
    // The size stays a power of two, as the mask needs. With 16 slots, the ninth text brings 32.
    slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::uint64_t hash = hashOf(textOf(entries_[i]));
        const std::size_t mask = slots_.size() - 1;
        std::size_t pos = static_cast<std::size_t>(hash) & mask;
        while (slots_[pos] != 0) pos = (pos + 1) & mask;
        // No texts are compared on the way here, since the entries are already distinct.
        slots_[pos] = tagOf(hash) | (i + 1);
    }
}

bool TextSet::insert(std::string_view text) {
    // At most half full, so that probes stay short.
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    const std::uint64_t hash = hashOf(text);
    const std::size_t pos = slotOf(text, hash);
    if (slots_[pos] != 0) return false;
    // The offset is the block's length before the append, so the entry must be made first.
    entries_.push_back({bytes_.size(), text.size()});
    bytes_.append(text);
    slots_[pos] = tagOf(hash) | entries_.size();
    return true;
}

bool TextSet::contains(std::string_view text) const {
    if (entries_.empty()) return false;
    return slots_[slotOf(text, hashOf(text))] != 0;
}

TextViewIndex::TextViewIndex(std::span<const std::string_view> texts) : texts_(texts) {
    std::size_t capacity = 16;
    while (capacity < 2 * texts.size()) capacity *= 2;
    // All ones below the capacity, so `& mask_` wraps a position round to slot 0.
    mask_ = capacity - 1;
    slots_.assign(capacity, 0);
}

// Adding the same k again returns the earlier index and changes nothing.
std::size_t TextViewIndex::add(std::size_t k) {
    const std::uint64_t hash = hashOf(texts_[k]);
    for (std::size_t pos = static_cast<std::size_t>(hash) & mask_;; pos = (pos + 1) & mask_) {
        const std::uint64_t slot = slots_[pos];
        if (slot == 0) {
            slots_[pos] = tagOf(hash) | (k + 1);
            return k;
        }
        const std::size_t other = static_cast<std::size_t>((slot & kIndexBits) - 1);
        if ((slot & ~kIndexBits) == tagOf(hash) && texts_[other] == texts_[k]) return other;
    }
}

std::size_t TextViewIndex::find(std::string_view text) const {
    const std::uint64_t hash = hashOf(text);
    for (std::size_t pos = static_cast<std::size_t>(hash) & mask_;; pos = (pos + 1) & mask_) {
        const std::uint64_t slot = slots_[pos];
        if (slot == 0) return kNone;
        const std::size_t other = static_cast<std::size_t>((slot & kIndexBits) - 1);
        if ((slot & ~kIndexBits) == tagOf(hash) && texts_[other] == text) return other;
    }
}

// The texts "x", "x", "y", "x" give 0, 0, 2, 0. Results are 32 bits wide, which matches the index
// half of a slot.
std::vector<std::uint32_t> firstEqualTexts(std::span<const std::string_view> texts) {
    std::vector<std::uint32_t> first(texts.size());
    TextViewIndex index(texts);
    for (std::size_t k = 0; k < texts.size(); ++k)
        first[k] = static_cast<std::uint32_t>(index.add(k));
    return first;
}

}  // namespace zor
