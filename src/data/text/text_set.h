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

// An index of texts held elsewhere (the views must outlive it): where a text
// stands among them, by exact comparison, with no text copied. 8 to 16 bytes
// a text, in one block sized for all of them up front.
class TextViewIndex {
  public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Room for the texts; none is added yet.
    explicit TextViewIndex(std::span<const std::string_view> texts);
    // Adds texts[k] unless an equal text was added before; returns the index
    // of the first added text equal to it (k itself when it is the first).
    std::size_t add(std::size_t k);
    // The index of the first added text equal to `text`, or kNone.
    std::size_t find(std::string_view text) const;

  private:
    std::span<const std::string_view> texts_;
    // A slot: the hash's high 32 bits, then 1 + the index of the first text
    // with that value (0 = empty), so that most probes never touch the texts.
    std::vector<std::uint64_t> slots_;
};

// For each text, the index of the first text equal to it (itself when it is
// the first), by exact comparison, in one pass over an open-addressing table
// of indices: no text is copied and none costs an allocation.
std::vector<std::uint32_t> firstEqualTexts(std::span<const std::string_view> texts);

}  // namespace zor
