#include "data/rows/chinese_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <string_view>

namespace zor {

namespace {

// One collator for the process: creating one costs far more than a comparison,
// and a frozen collator may be used from several threads at once.
const icu::Collator* collator() {
    static const std::unique_ptr<icu::Collator> c = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(
            icu::Collator::createInstance(icu::Locale("zh"), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return c.get();
}

bool isWellFormedUtf8(std::string_view s) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    // fromUTF8 turns every malformed sequence into U+FFFD; a text that held
    // none and gains none converts back to the same bytes.
    std::string back;
    u.toUTF8String(back);
    return back == s;
}

}  // namespace

std::string chineseSortKey(std::string_view utf8) {
    const icu::Collator* c = collator();
    if (!c || !isWellFormedUtf8(utf8)) {
        // After every collation key (whose bytes are never 0xFF at the start).
        std::string key(1, '\xFF');
        key.append(utf8);
        return key;
    }
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    std::string key(utf8.size() * 4 + 16, '\0');
    for (;;) {
        const std::int32_t n = c->getSortKey(u, reinterpret_cast<std::uint8_t*>(key.data()),
                                             static_cast<std::int32_t>(key.size()));
        if (n <= static_cast<std::int32_t>(key.size())) {
            // The key ends with a 0 byte that only terminates it.
            key.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
            return key;
        }
        key.resize(static_cast<std::size_t>(n));
    }
}

int compareChinese(std::string_view a, std::string_view b) {
    const int r = chineseSortKey(a).compare(chineseSortKey(b));
    return (r > 0) - (r < 0);
}

namespace {

int lastColumn(std::span<const int> columns) {
    return *std::max_element(columns.begin(), columns.end());
}

// Numbers distinct texts 1, 2, 3... in the order they first come, appending
// each new one to `texts`. An open-addressing table of numbers: a million
// names cost one probe each, not a node of a hash map.
class TextNumbers {
  public:
    // `expected` distinct texts or so: a table made for them is never grown
    // (growing hashes every text again, wherever it lies in memory).
    explicit TextNumbers(std::vector<std::string_view>& texts, std::size_t expected = 0)
        : texts_(texts), slots_(std::bit_ceil(std::max<std::size_t>(1024, 2 * expected + 2)), 0) {}

    std::uint32_t operator()(std::string_view text) {
        const std::size_t hash = std::hash<std::string_view>{}(text);
        for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            const std::uint32_t number = slots_[at];
            if (number == 0) {
                texts_.push_back(text);
                slots_[at] = static_cast<std::uint32_t>(texts_.size());
                if (texts_.size() * 2 > slots_.size()) grow();
                return static_cast<std::uint32_t>(texts_.size());
            }
            if (texts_[number - 1] == text) return number;
        }
    }

  private:
    void grow() {
        std::vector<std::uint32_t> old(slots_.size() * 2, 0);
        old.swap(slots_);
        for (std::uint32_t number : old) {
            if (number == 0) continue;
            std::size_t at =
                std::hash<std::string_view>{}(texts_[number - 1]) & (slots_.size() - 1);
            while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = number;
        }
    }

    std::vector<std::string_view>& texts_;
    std::vector<std::uint32_t> slots_;  // a text's number, 0 for an empty slot
};

// The ranks of distinct texts (numbered 1, 2, 3... as `texts` holds them),
// each collated once. A text's Chinese rank is equal for texts whose keys are
// equal; its fine rank is its place by key and then by bytes, so that between
// texts of one Chinese rank it is their byte order. Number 0 (null) ranks 0 in
// both, before every text.
struct DistinctRanks {
    std::vector<std::uint32_t> chinese, fine;  // by number
    bool shared = false;                       // two distinct texts share a Chinese rank
};

// A text's sort key as a place in one buffer of all the keys; its first
// eight bytes (zeros after its end) decide most comparisons by themselves.
struct Keyed {
    std::uint64_t head;
    std::uint32_t at, size;
    std::uint32_t number;
};

DistinctRanks rankDistinct(const std::vector<std::string_view>& texts) {
    // Room for the keys at once (about three bytes a text's byte, rarely more):
    // pages never written cost no memory, a doubling buffer a copy of them all.
    std::size_t textBytes = 0;
    for (std::string_view t : texts) textBytes += t.size();
    std::string keys;
    keys.reserve(3 * textBytes + 8 * texts.size());
    std::vector<Keyed> keyed;
    keyed.reserve(texts.size());
    for (std::uint32_t n = 0; n < texts.size(); ++n) {
        const std::string key = chineseSortKey(texts[n]);
        std::uint64_t head = 0;
        for (std::size_t i = 0; i < 8; ++i)
            head = head << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
        keyed.push_back({head, static_cast<std::uint32_t>(keys.size()),
                         static_cast<std::uint32_t>(key.size()), n + 1});
        keys += key;
    }
    const auto keyOf = [&](const Keyed& k) { return std::string_view(keys).substr(k.at, k.size); };
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.head != b.head) return a.head < b.head;
        if (const int r = keyOf(a).compare(keyOf(b))) return r < 0;
        return texts[a.number - 1] < texts[b.number - 1];
    });
    DistinctRanks ranks;
    ranks.chinese.assign(texts.size() + 1, 0);
    ranks.fine.assign(texts.size() + 1, 0);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k == 0 || keyOf(keyed[k]) != keyOf(keyed[k - 1]))
            ++rank;  // equal keys, equal rank
        else
            ranks.shared = true;
        ranks.chinese[keyed[k].number] = rank;
        ranks.fine[keyed[k].number] = static_cast<std::uint32_t>(k) + 1;
    }
    return ranks;
}

// The distinct texts of some columns of the rows, each collated once: the
// departments, grades and names of a list repeat. Every cell gets the number
// of its text, and the number its ranks (rankDistinct).
class TextRanks {
  public:
    TextRanks(const std::vector<PackedRow>& rows, std::span<const int> columns)
        : width_(columns.size()), numbers_(rows.size() * columns.size()) {
        number(rows, columns);
        ranks_ = rankDistinct(texts_);
    }

    std::span<const std::uint32_t> numbers(std::size_t row) const {
        return std::span<const std::uint32_t>(numbers_).subspan(row * width_, width_);
    }
    std::uint32_t chineseRank(std::uint32_t number) const { return ranks_.chinese[number]; }
    std::uint32_t fineRank(std::uint32_t number) const { return ranks_.fine[number]; }
    // Every rank is at most this.
    std::uint32_t lastRank() const { return static_cast<std::uint32_t>(texts_.size()); }
    // Whether two distinct texts share a Chinese rank (only then can bytes
    // tell apart rows whose Chinese ranks are all equal).
    bool ranksShared() const { return ranks_.shared; }

  private:
    void number(const std::vector<PackedRow>& rows, std::span<const int> columns) {
        // Views into the rows, which stay where they are until the sort is done.
        TextNumbers numberOf(texts_);
        std::vector<TextView> cells(static_cast<std::size_t>(lastColumn(columns)) + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].views(cells);
            for (std::size_t c = 0; c < width_; ++c)
                if (const TextView v = cells[static_cast<std::size_t>(columns[c])])
                    numbers_[i * width_ + c] = numberOf(*v);
        }
    }

    std::size_t width_;
    std::vector<std::uint32_t> numbers_;   // per row and column; 0 for null
    std::vector<std::string_view> texts_;  // number - 1 to text
    DistinctRanks ranks_;
};

// -1, 0 or 1 as cell `a` comes before, with or after `b` by bytes, nulls first.
int compareBytes(TextView a, TextView b) {
    if (!a || !b) return static_cast<int>(a.has_value()) - static_cast<int>(b.has_value());
    const int r = a->compare(*b);
    return (r > 0) - (r < 0);
}

// Stable counting sort of `order` by `key(row)`, which is at most `lastKey`:
// linear in the rows, where comparing sorts cost a logarithm more and miss the
// cache at every comparison once a list outgrows it.
template <typename Key>
void countingSort(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& scratch,
                  std::uint32_t lastKey, Key key) {
    std::vector<std::uint32_t> start(static_cast<std::size_t>(lastKey) + 2, 0);
    for (std::uint32_t row : order) ++start[key(row) + 1];
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    scratch.resize(order.size());
    for (std::uint32_t row : order) scratch[start[key(row)]++] = row;
    order.swap(scratch);
}

// How many rows ahead the pass over the runs asks for a row's cells.
constexpr std::size_t kAhead = 16;

// Orders each run of rows that tie so far (`same` tells two neighbours apart)
// by the `ties` columns' bytes, keeping the order of rows equal in them too.
// Only the runs' cells are looked up, once each, not once a comparison.
template <typename Same>
void orderRunsByBytes(const std::vector<PackedRow>& rows, std::vector<std::uint32_t>& order,
                      std::span<const int> ties, Same same) {
    const std::size_t k = ties.size();
    std::vector<TextView> row(static_cast<std::size_t>(lastColumn(ties)) + 1);
    std::vector<TextView> cells;
    std::vector<std::uint32_t> run;
    for (std::size_t begin = 0, end = 1; begin < order.size(); begin = end++) {
        while (end < order.size() && same(order[begin], order[end])) ++end;
        if (end - begin < 2) continue;
        cells.clear();
        for (std::size_t i = begin; i < end; ++i) {
            if (i + kAhead < order.size()) rows[order[i + kAhead]].prefetch();
            rows[order[i]].views(row);
            for (int t : ties) cells.push_back(row[static_cast<std::size_t>(t)]);
        }
        run.resize(end - begin);
        std::iota(run.begin(), run.end(), std::uint32_t{0});
        std::stable_sort(run.begin(), run.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (std::size_t t = 0; t < k; ++t)
                if (const int r = compareBytes(cells[a * k + t], cells[b * k + t])) return r < 0;
            return false;
        });
        for (std::uint32_t& r : run) r = order[begin + r];
        std::copy(run.begin(), run.end(), order.begin() + static_cast<std::ptrdiff_t>(begin));
    }
}

// The order of the rows sortChinese gives: order[i] is the row that goes to place i.
std::vector<std::uint32_t> chineseOrder(const std::vector<PackedRow>& rows,
                                        std::span<const int> chinese, std::span<const int> ties) {
    // The leading tie columns that are collated compare by their fine ranks
    // after the Chinese ranks; the rest (the key) only within the runs that tie.
    std::size_t collated = 0;
    while (collated < ties.size() &&
           std::find(chinese.begin(), chinese.end(), ties[collated]) != chinese.end())
        ++collated;
    std::vector<std::size_t> tieAt;  // a collated tie column's place among `chinese`
    for (int t : ties.first(collated))
        tieAt.push_back(static_cast<std::size_t>(std::find(chinese.begin(), chinese.end(), t) -
                                                 chinese.begin()));
    const TextRanks ranks(rows, chinese);
    // Fine ranks can only matter where distinct texts share a Chinese rank.
    if (!ranks.ranksShared()) tieAt.clear();

    // Least significant key first, each pass stable: the fine ranks from the
    // last tie column back, then the Chinese ranks from the last column back.
    std::vector<std::uint32_t> order(rows.size()), scratch;
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    for (auto at = tieAt.rbegin(); at != tieAt.rend(); ++at)
        countingSort(order, scratch, ranks.lastRank(), [&, c = *at](std::uint32_t row) {
            return ranks.fineRank(ranks.numbers(row)[c]);
        });
    for (std::size_t c = chinese.size(); c-- > 0;)
        countingSort(order, scratch, ranks.lastRank(),
                     [&](std::uint32_t row) { return ranks.chineseRank(ranks.numbers(row)[c]); });
    if (collated < ties.size())
        // Rows tie so far when their collated texts rank alike.
        orderRunsByBytes(rows, order, ties.subspan(collated),
                         [&](std::uint32_t a, std::uint32_t b) {
                             const auto x = ranks.numbers(a), y = ranks.numbers(b);
                             for (std::size_t c = 0; c < x.size(); ++c)
                                 if (ranks.chineseRank(x[c]) != ranks.chineseRank(y[c]))
                                     return false;
                             for (std::size_t c : tieAt)
                                 if (x[c] != y[c]) return false;
                             return true;
                         });
    return order;
}

}  // namespace

std::vector<std::uint32_t> chineseRanks(std::span<const std::string_view> texts) {
    std::vector<std::string_view> distinct;
    TextNumbers numberOf(distinct);
    std::vector<std::uint32_t> ranks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) ranks[i] = numberOf(texts[i]);
    const DistinctRanks byNumber = rankDistinct(distinct);
    for (std::uint32_t& r : ranks) r = byNumber.chinese[r];
    return ranks;
}

std::vector<std::uint32_t> chineseRanksOfCells(const RowBuffer& rows, int column,
                                               const std::function<std::string(TextView)>& shown) {
    // The cells numbered 1, 2, 3... by their stored text (views into the rows), null 0.
    std::vector<std::string_view> stored;
    TextNumbers numberOf(stored, rows.rowCount());
    std::vector<std::uint32_t> ranks(rows.rowCount(), 0);
    for (std::size_t r = 0; r < ranks.size(); ++r)
        if (const TextView v = rows.get(r, column)) ranks[r] = numberOf(*v);
    // What each number shows, null's first, in one buffer: a million distinct
    // numbers shown as strings of their own would cost 64 bytes each.
    std::string shownBytes;
    std::vector<std::size_t> ends;
    ends.reserve(stored.size() + 1);
    shownBytes += shown(std::nullopt);
    ends.push_back(shownBytes.size());
    for (std::string_view v : stored) {
        shownBytes += shown(v);
        ends.push_back(shownBytes.size());
    }
    std::vector<std::string_view> views;
    views.reserve(ends.size());
    for (std::size_t k = 0, begin = 0; k < ends.size(); begin = ends[k++])
        views.push_back(std::string_view(shownBytes).substr(begin, ends[k] - begin));
    std::vector<std::size_t>().swap(ends);
    // (texts shown alike by distinct cells, a code and its null, rank alike by their keys)
    const DistinctRanks byText = rankDistinct(views);
    for (std::uint32_t& r : ranks) r = byText.chinese[r + 1];
    return ranks;
}

void sortChinese(std::vector<PackedRow>& rows, std::span<const int> chinese,
                 std::span<const int> ties) {
    if (rows.size() < 2 || chinese.empty()) return;
    // (the ranks are gone before the rows move: a million rows' are 4 bytes a cell)
    const std::vector<std::uint32_t> order = chineseOrder(rows, chinese, ties);
    std::vector<PackedRow> sorted;
    sorted.reserve(rows.size());
    for (std::uint32_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

}  // namespace zor
