#pragma once
// The Access databases of earlier installations in ../shared/legacy (beside
// the shared workbooks, and like them not part of the repository: a test
// needing them fails on a build machine without them and is skipped elsewhere).
#include <filesystem>
#include <string>
#include <string_view>

#include "support/shared_workbooks.h"

namespace zor::test {

inline constexpr std::string_view kLegacyFolder = "../legacy";

// The file `name` of ../shared/legacy.
std::filesystem::path legacyDatabase(const std::string& name);

// A file's bytes; empty when it cannot be read.
std::string fileBytes(const std::filesystem::path& path);

}  // namespace zor::test

// In a test body, before anything reads the legacy databases.
#define ZOR_NEED_LEGACY_DATABASES() ZOR_NEED_SHARED_WORKBOOKS(::zor::test::kLegacyFolder)
