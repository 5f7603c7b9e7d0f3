#pragma once
// The workbooks shared between checkouts (../shared/workbooks: producers'
// files and workbooks from the field) are not part of the repository. A test
// that reads them fails when they are missing on a build machine (the
// environment variable CI is set) and is skipped elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace zor::test {

// The folder `sub` of the shared workbooks ("" for the top).
std::filesystem::path sharedWorkbooks(std::string_view sub = "");

// Empty when the folder `sub` is there, else a message saying what is missing.
std::string sharedWorkbooksMissing(std::string_view sub = "");

// Whether a missing folder fails the test instead of skipping it.
bool sharedWorkbooksRequired();

}  // namespace zor::test

// In a test body, before anything reads the folder `sub` of the shared workbooks.
#define ZOR_NEED_SHARED_WORKBOOKS(sub)                                                 \
    if (const std::string zorSharedMissing = ::zor::test::sharedWorkbooksMissing(sub); \
        !zorSharedMissing.empty()) {                                                   \
        if (::zor::test::sharedWorkbooksRequired()) FAIL() << zorSharedMissing;        \
        GTEST_SKIP() << zorSharedMissing;                                              \
    }
