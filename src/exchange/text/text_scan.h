#pragma once
// The first look at every byte of a text file: whether it is UTF-8, whether
// it holds a NUL, and how many lines it has. A file's encoding is one for the
// whole file, so it is known before the first row goes out.
#include <cstddef>
#include <string_view>

#include "exchange/text/page_release.h"

namespace zor {

struct TextScan {
    bool utf8 = true;
    // Only when utf8: whether a NUL was seen and how many line feeds.
    bool nul = false;
    std::size_t newlines = 0;
};

// By the widest vectors the processor has.
TextScan scanText(std::string_view text, PageRelease* release);

// The same a character at a time, for processors without AVX2; tests hold
// the two to the same answers.
TextScan scanTextBytewise(std::string_view text, PageRelease* release);
bool wideScanAvailable();

// For text of any ASCII-compatible encoding: its line feeds, or nullopt-like
// npos when it holds a NUL.
inline constexpr std::size_t kHoldsNul = static_cast<std::size_t>(-1);
std::size_t countLineFeeds(std::string_view text, PageRelease* release);

}  // namespace zor
