#pragma once
// The first look at every byte of a text file: whether it is UTF-8, whether
// it holds a NUL, and how many lines it has. A file's encoding is one for the
// whole file, so it is known before the first row goes out.
#include <cstddef>
#include <string_view>

#include "exchange/text/page_release.h"

namespace zor {

// Of the whole text, in any encoding that keeps ASCII as it is (GB18030 too).
struct TextScan {
    bool utf8 = true;
    bool nul = false;
    std::size_t newlines = 0;  // when it holds no NUL
};

// By the widest vectors the processor has.
TextScan scanText(std::string_view text, PageRelease* release);

// The same a character at a time, for processors without AVX2; tests hold
// the two to the same answers.
TextScan scanTextBytewise(std::string_view text, PageRelease* release);
bool wideScanAvailable();

}  // namespace zor
