/*
 * Finds equal texts through open-addressing tables of 64-bit slots that all go through probe.
 * TextSet owns its texts, end to end in one string with an entry for each, and doubles its table
 * as it fills; TextViewIndex only refers to the caller's views and never grows. firstEqualTexts
 * runs every text through such an index.
 */
#include "data/text/text_set.h"

#include <functional>

namespace zor {

namespace {

// The low half holds 1 + the index, so indices must stay below 0xFFFFFFFF.
constexpr std::uint64_t kIndexBits = 0xFFFFFFFFu;

std::uint64_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

std::uint64_t tagOf(std::uint64_t hash) { return hash >> 32 << 32; }

// The open-addressing probe both tables share: from the hash's home slot on,
// the first slot that is empty or holds an index `equalTo` accepts (a slot
// holds the hash's high 32 bits, then 1 + the index; 0 = empty).
template <typename Equal>
std::size_t probe(const std::vector<std::uint64_t>& slots, std::uint64_t hash, Equal equalTo) {
    // Works as a mask only because table sizes are powers of two: 16 slots give 15, and the probe
    // wraps from 15 to 0. The table must have an empty slot, or a search for an absent text would
    // not end.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t pos = static_cast<std::size_t>(hash) & mask;; pos = (pos + 1) & mask) {
        const std::uint64_t slot = slots[pos];
        if (slot == 0 || ((slot & ~kIndexBits) == tagOf(hash) &&
                          equalTo(static_cast<std::size_t>((slot & kIndexBits) - 1))))
            return pos;
    }
}

}  // namespace

TextSet::TextSet(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) insert(t);
}

std::size_t TextSet::slotOf(std::string_view text, std::uint64_t hash) const {
    return probe(slots_, hash, [&](std::size_t i) { return textOf(entries_[i]) == text; });
}

void TextSet::grow() {
    std::vector<std::uint64_t> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
    // Hashes are computed again because a slot keeps only the high 32 bits, while the home slot
    // comes from the low ones.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::uint64_t hash = hashOf(textOf(entries_[i]));
        // (the texts are distinct: an empty slot is their place)
        slots_[probe(slots_, hash, [](std::size_t) { return false; })] = tagOf(hash) | (i + 1);
    }
}

bool TextSet::insert(std::string_view text) {
    // At most half full, so that probes stay short.
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    const std::uint64_t hash = hashOf(text);
    // Looked up after any growth, which moves every slot.
    const std::size_t pos = slotOf(text, hash);
    if (slots_[pos] != 0) return false;
    entries_.push_back({bytes_.size(), text.size()});
    bytes_.append(text);
    // After the push, size() is already 1 + the new index.
    slots_[pos] = tagOf(hash) | entries_.size();
    return true;
}

bool TextSet::contains(std::string_view text) const {
    // A set that never grew has no slots to probe.
    if (entries_.empty()) return false;
    return slots_[slotOf(text, hashOf(text))] != 0;
}

TextViewIndex::TextViewIndex(std::span<const std::string_view> texts) : texts_(texts) {
    // At least twice the texts, so half the slots stay empty: 9 texts need 18 and get 32.
    std::size_t capacity = 16;
    while (capacity < 2 * texts.size()) capacity *= 2;
    slots_.assign(capacity, 0);
}

std::size_t TextViewIndex::add(std::size_t k) {
    const std::uint64_t hash = hashOf(texts_[k]);
    std::uint64_t& slot =
        slots_[probe(slots_, hash, [&](std::size_t i) { return texts_[i] == texts_[k]; })];
    if (slot == 0) slot = tagOf(hash) | (k + 1);
    return static_cast<std::size_t>((slot & kIndexBits) - 1);
}

std::size_t TextViewIndex::find(std::string_view text) const {
    const std::uint64_t slot =
        slots_[probe(slots_, hashOf(text), [&](std::size_t i) { return texts_[i] == text; })];
    return slot == 0 ? kNone : static_cast<std::size_t>((slot & kIndexBits) - 1);
}

std::vector<std::uint32_t> firstEqualTexts(std::span<const std::string_view> texts) {
    std::vector<std::uint32_t> first(texts.size());
    TextViewIndex index(texts);
    for (std::size_t k = 0; k < texts.size(); ++k)
        first[k] = static_cast<std::uint32_t>(index.add(k));
    return first;
}

}  // namespace zor
