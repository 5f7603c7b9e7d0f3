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

void sortChinese(std::vector<PackedRow>& rows, std::span<const int> columns) {
    if (rows.size() < 2 || columns.empty()) return;
    // Departments, grades and names repeat: each distinct text is collated once
    // and stands for its rank among the distinct texts (0 for null, so nulls
    // come first); the rows are then ordered by their ranks, column by column.
    // The texts stay where they are while the ranks are made.
    const std::size_t width = columns.size();
    std::vector<std::uint32_t> ranks(rows.size() * width);  // first the text's number + 1
    std::unordered_map<std::string_view, std::uint32_t> numberOf;
    std::vector<std::string_view> texts;
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t c = 0; c < width; ++c)
            if (const TextView v = rows[i].get(columns[c])) {
                const auto [at, added] =
                    numberOf.try_emplace(*v, static_cast<std::uint32_t>(texts.size()));
                if (added) texts.push_back(*v);
                ranks[i * width + c] = at->second + 1;
            }
    std::vector<std::pair<std::string, std::uint32_t>> keyed;
    keyed.reserve(texts.size());
    for (std::uint32_t n = 0; n < texts.size(); ++n)
        keyed.emplace_back(chineseSortKey(texts[n]), n);
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> rankOf(texts.size());
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k == 0 || keyed[k].first != keyed[k - 1].first) ++rank;  // equal keys, equal rank
        rankOf[keyed[k].second] = rank;
    }
    for (std::uint32_t& r : ranks)
        if (r != 0) r = rankOf[r - 1];

    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto ranksOf = [&](std::size_t row) {
        return std::span<const std::uint32_t>(ranks).subspan(row * width, width);
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto x = ranksOf(a), y = ranksOf(b);
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
    std::vector<PackedRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

}  // namespace zor
