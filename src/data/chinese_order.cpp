#include "data/chinese_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>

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
    // One key per row: for each column a null mark (nulls first) and the
    // collation key, closed by a 0 byte that sorts before every key byte.
    std::vector<std::string> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string& key = keys[i];
        for (int c : columns) {
            const TextView v = rows[i].get(c);
            if (!v) {
                key.push_back('\x01');
            } else {
                key.push_back('\x02');
                key.append(chineseSortKey(*v));
            }
            key.push_back('\0');
        }
    }
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<PackedRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

}  // namespace zor
