/*
 * Locates the old Access databases through the shared workbooks' folder and reads whole files as
 * unconverted bytes.
 */
#include "support/legacy_databases.h"

#include <fstream>
#include <iterator>

namespace zor::test {

std::filesystem::path legacyDatabase(const std::string& name) {
    return sharedWorkbooks(kLegacyFolder) / name;
}

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace zor::test
