#pragma once
// Reading a value from a Windows-style profile file ("tavikon.INI"), the way
// the Windows profile functions do: section and key names compared without
// regard to letter case, spaces around names and values ignored, a value in
// matching quotes taken without them, the first matching section and key win.
// The file may be written in UTF-8 or in GBK/GB18030.
#include <filesystem>
#include <string>
#include <string_view>

namespace zor {

// The value of `key` in `section` of the profile text (already decoded), or
// `fallback` when the section or key is missing.
std::string profileValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view fallback);

// The file named `fileName` in `directory`: the exact name when it exists,
// otherwise the first entry whose name matches without regard to letter case
// (Windows finds "tavikon.INI" as "TAVIKON.ini"). Empty when none exists.
std::filesystem::path findProfileFile(const std::filesystem::path& directory,
                                      std::string_view fileName);

// ProfileString: reads the file (UTF-8 when valid, otherwise GB18030) and looks
// the value up; `fallback` when the file cannot be read.
std::string profileString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view fallback);

}  // namespace zor
