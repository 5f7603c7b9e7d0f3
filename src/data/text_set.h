#pragma once
// A set of texts held in one block, for sets of up to millions of short texts
// (every stored 身份证号): the texts' own bytes plus 32 to 48 bytes each,
// against about 100 in a set of strings, with no allocation per text.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

class TextSet {
  public:
    TextSet() = default;
    TextSet(std::initializer_list<std::string_view> texts);

    // Adds the text unless it is there already; true when it was added.
    bool insert(std::string_view text);
    bool contains(std::string_view text) const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

  private:
    struct Entry {
        std::size_t offset;
        std::size_t length;
    };
    std::string_view textOf(const Entry& e) const { return {bytes_.data() + e.offset, e.length}; }
    // The slot of `text`, or of the empty slot where it would go.
    std::size_t slotOf(std::string_view text, std::uint64_t hash) const;
    void grow();

    std::string bytes_;
    std::vector<Entry> entries_;
    // Open addressing: the hash's high 32 bits, then 1 + the entry's index (0 = empty).
    std::vector<std::uint64_t> slots_;
};

// For each text, the index of the first text equal to it (itself when it is
// the first), by exact comparison, in one pass over an open-addressing table
// of indices: no text is copied and none costs an allocation.
std::vector<std::uint32_t> firstEqualTexts(std::span<const std::string_view> texts);

}  // namespace zor
