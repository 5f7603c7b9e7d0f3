/*
 * Walks a text by code point and builds a lower-case key: ASCII letters and digits are kept,
 * ideographs go through one table shared by the whole process, and the rest is dropped. The table
 * makes its ICU transliterator at the first ideograph it meets and remembers each answer.
 */
#include "data/text/pinyin_initials.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace zor {

namespace {

// A transliterator is costly to make and to run, and a list of names repeats
// few characters: each character's initial is worked out once.
class InitialsTable {
  public:
    char initialOf(UChar32 c) {
        // Held through the transliteration as well, since that creates and uses the shared han_.
        std::lock_guard lock(mutex_);
        if (const auto it = known_.find(c); it != known_.end()) return it->second;
        const char initial = transliterate(c);
        // A 0 is remembered too, so a character without an initial is not tried again.
        known_.emplace(c, initial);
        return initial;
    }

  private:
    char transliterate(UChar32 c) {
        if (!made_) {
            // Set before the attempt: a failed creation is not repeated, and each new character
            // then gives 0.
            made_ = true;
            UErrorCode status = U_ZERO_ERROR;
            han_.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD,
                                                           status));
            if (U_FAILURE(status)) han_.reset();
        }
        if (!han_) return 0;
        icu::UnicodeString s(c);
        han_->transliterate(s);
        // The first ASCII letter wins: "zhang" gives 'z'.
        for (int32_t i = 0; i < s.length(); ++i) {
            const UChar ch = s.charAt(i);
            if (ch < 0x80 && u_isalpha(ch)) return char(u_tolower(ch));
        }
        return 0;
    }

    std::mutex mutex_;
    bool made_ = false;
    std::unique_ptr<icu::Transliterator> han_;
    std::unordered_map<UChar32, char> known_;
};

InitialsTable& table() {
    static InitialsTable t;
    return t;
}

}  // namespace

std::string pinyinInitials(std::string_view utf8) {
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    std::string out;
    // moveIndex32 steps over a surrogate pair as one character.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        if (c < 0x80) {
            if (u_isalnum(c)) out += char(u_tolower(c));
            continue;
        }
        if (u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC))
            if (const char initial = table().initialOf(c)) out += initial;
    }
    return out;
}

}  // namespace zor
