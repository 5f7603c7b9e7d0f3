#include "data/chinese_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <unordered_map>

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

// The distinct texts of some columns of the rows, each collated once: the
// departments, grades and names of a list repeat. Every cell gets the number
// of its text; a text's Chinese rank is equal for texts whose keys are equal,
// its byte rank is its place by bytes. Null is 0 in both, before every text.
class TextRanks {
  public:
    TextRanks(const std::vector<PackedRow>& rows, std::span<const int> columns)
        : width_(columns.size()), numbers_(rows.size() * columns.size()) {
        // Views into the rows, which stay where they are until the sort is done.
        std::unordered_map<std::string_view, std::uint32_t> numberOf;
        std::vector<TextView> cells(static_cast<std::size_t>(lastColumn(columns)) + 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i].views(cells);
            for (std::size_t c = 0; c < width_; ++c)
                if (const TextView v = cells[static_cast<std::size_t>(columns[c])]) {
                    const auto [at, added] =
                        numberOf.try_emplace(*v, static_cast<std::uint32_t>(texts_.size()) + 1);
                    if (added) texts_.push_back(*v);
                    numbers_[i * width_ + c] = at->second;
                }
        }
        rankChinese();
        rankBytes();
    }

    std::span<const std::uint32_t> numbers(std::size_t row) const {
        return std::span<const std::uint32_t>(numbers_).subspan(row * width_, width_);
    }
    std::uint32_t chineseRank(std::uint32_t number) const { return chinese_[number]; }
    std::uint32_t byteRank(std::uint32_t number) const { return bytes_[number]; }

  private:
    void rankChinese() {
        std::vector<std::pair<std::string, std::uint32_t>> keyed;
        keyed.reserve(texts_.size());
        for (std::uint32_t n = 0; n < texts_.size(); ++n)
            keyed.emplace_back(chineseSortKey(texts_[n]), n + 1);
        std::sort(keyed.begin(), keyed.end());
        chinese_.assign(texts_.size() + 1, 0);
        std::uint32_t rank = 0;
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            if (k == 0 || keyed[k].first != keyed[k - 1].first) ++rank;  // equal keys, equal rank
            chinese_[keyed[k].second] = rank;
        }
    }
    void rankBytes() {
        std::vector<std::uint32_t> byBytes(texts_.size());
        std::iota(byBytes.begin(), byBytes.end(), std::uint32_t{1});
        std::sort(byBytes.begin(), byBytes.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return texts_[a - 1] < texts_[b - 1]; });
        bytes_.assign(texts_.size() + 1, 0);
        for (std::uint32_t k = 0; k < byBytes.size(); ++k) bytes_[byBytes[k]] = k + 1;
    }

    std::size_t width_;
    std::vector<std::uint32_t> numbers_;          // per row and column; 0 for null
    std::vector<std::string_view> texts_;         // number - 1 to text
    std::vector<std::uint32_t> chinese_, bytes_;  // by number
};

// -1, 0 or 1 as cell `a` comes before, with or after `b` by bytes, nulls first.
int compareBytes(TextView a, TextView b) {
    if (!a || !b) return static_cast<int>(a.has_value()) - static_cast<int>(b.has_value());
    const int r = a->compare(*b);
    return (r > 0) - (r < 0);
}

// Each row's ranks side by side, compared as one tuple: the Chinese rank of
// every collated column, then the byte rank of the leading tie columns that
// are collated too (all of them, as the views order).
std::vector<std::uint32_t> rankTuples(const std::vector<PackedRow>& rows,
                                      std::span<const int> chinese,
                                      std::span<const int> collatedTies) {
    const TextRanks ranks(rows, chinese);
    const std::size_t width = chinese.size() + collatedTies.size();
    std::vector<std::size_t> tieAt;  // the tie column's place among `chinese`
    for (int t : collatedTies)
        tieAt.push_back(static_cast<std::size_t>(std::find(chinese.begin(), chinese.end(), t) -
                                                 chinese.begin()));
    std::vector<std::uint32_t> tuples(rows.size() * width);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto numbers = ranks.numbers(i);
        std::uint32_t* out = &tuples[i * width];
        for (std::uint32_t n : numbers) *out++ = ranks.chineseRank(n);
        for (std::size_t at : tieAt) *out++ = ranks.byteRank(numbers[at]);
    }
    return tuples;
}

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

}  // namespace

void sortChinese(std::vector<PackedRow>& rows, std::span<const int> chinese,
                 std::span<const int> ties) {
    if (rows.size() < 2 || chinese.empty()) return;
    // The leading tie columns that are collated compare by their byte ranks
    // with the Chinese ranks; the rest (the key) only within the runs that tie.
    std::size_t collated = 0;
    while (collated < ties.size() &&
           std::find(chinese.begin(), chinese.end(), ties[collated]) != chinese.end())
        ++collated;
    const std::vector<std::uint32_t> tuples = rankTuples(rows, chinese, ties.first(collated));
    const std::size_t width = chinese.size() + collated;
    const auto tupleOf = [&](std::uint32_t row) {
        return std::span<const std::uint32_t>(tuples).subspan(row * width, width);
    };
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto x = tupleOf(a), y = tupleOf(b);
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
    if (collated < ties.size())
        orderRunsByBytes(rows, order, ties.subspan(collated),
                         [&](std::uint32_t a, std::uint32_t b) {
                             const auto x = tupleOf(a), y = tupleOf(b);
                             return std::equal(x.begin(), x.end(), y.begin());
                         });
    std::vector<PackedRow> sorted;
    sorted.reserve(rows.size());
    for (std::uint32_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

}  // namespace zor
