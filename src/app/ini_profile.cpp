/*
 * Looks up one value in an ini-style profile, from finding the file to cutting out the text.
 * findProfileFile settles the path, and profileString reads that file whole, decodes it and hands
 * the text to profileValue, which scans it line by line. A missing file, section or key ends in
 * the caller's fallback, so a caller cannot tell these cases apart.
 */
#include "app/ini_profile.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "data/text/ascii.h"
#include "data/text/text_codec.h"
#include "data/text/value.h"

namespace zor {

namespace {

// Only ASCII letters fold; the Chinese names of a profile compare as they are.
bool sameName(std::string_view a, std::string_view b) { return equalsIgnoringAsciiCase(a, b); }

// Takes off one matching pair only: "a" in double quotes gives a, while a value opening with " and
// closing with ' stays whole. The size test keeps a lone quote from counting as both ends.
std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

std::string profileValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view fallback) {
    // A UTF-8 byte order mark left in front would hide the '[' of a header on the first line, and
    // that section would not be found.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    bool inSection = false;
    bool sectionSeen = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end leaves nothing to scan, so the loop stops after it.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimBlanks(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // Only the first section of that name counts.
            if (inSection) break;
            // "[ab]" has its bracket at 3, so two characters from position 1 give "ab"; without a
            // bracket the rest of the line is the name.
            const auto close = line.find(']');
            const auto name =
                trimBlanks(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            inSection = !sectionSeen && sameName(name, section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        // The first '=' splits the line: "a=b=c" gives key a and value "b=c". A key with nothing
        // behind it returns an empty string, not the fallback.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (sameName(trimBlanks(line.substr(0, eq)), key))
            return std::string(unquote(trimBlanks(line.substr(eq + 1))));
    }
    return std::string(fallback);
}

std::filesystem::path findProfileFile(const std::filesystem::path& directory,
                                      std::string_view fileName) {
    std::error_code ec;
    const auto exact =
        directory / std::filesystem::path(std::u8string(
                        reinterpret_cast<const char8_t*>(fileName.data()), fileName.size()));
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    // A folder that cannot be opened or read on sets ec, which ends the search with an empty path
    // instead of an exception.
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto u8 = it->path().filename().u8string();
        const std::string_view name(reinterpret_cast<const char*>(u8.data()), u8.size());
        if (sameName(name, fileName) && it->is_regular_file(ec)) return it->path();
    }
    return {};
}

std::string profileString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view fallback) {
    // An empty path is what findProfileFile returns when nothing matched, so its result can be
    // passed on unchecked.
    if (file.empty()) return std::string(fallback);
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::string(fallback);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return profileValue(decodeUtf8OrGb18030(bytes), section, key, fallback);
}

}  // namespace zor
