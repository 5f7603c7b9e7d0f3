/*
 * Resolves folders below the path built in as ZOR_SHARED_WORKBOOKS and words the message for a
 * missing one.
 */
#include "support/shared_workbooks.h"

#include <cstdlib>

namespace zor::test {

std::filesystem::path sharedWorkbooks(std::string_view sub) {
    std::filesystem::path dir = ZOR_SHARED_WORKBOOKS;
    if (!sub.empty()) dir /= sub;
    return dir;
}

std::string sharedWorkbooksMissing(std::string_view sub) {
    const std::filesystem::path dir = sharedWorkbooks(sub);
    if (std::filesystem::is_directory(dir)) return {};
    return "no shared workbooks at " + dir.string() + " (the folder ../shared beside the checkout)";
}

// Only the presence of CI counts, so even an empty value makes the folder required.
bool sharedWorkbooksRequired() { return std::getenv("CI") != nullptr; }

}  // namespace zor::test
