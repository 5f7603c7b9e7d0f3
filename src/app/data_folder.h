#pragma once
// The operator's data folder, where the menu entry starts zor: the folder
// ZOR_DATA_DIR names, else ~/zor. Started from a terminal without
// --data-folder, zor works in its working directory instead.
#include <filesystem>
#include <string>

namespace zor {

// $ZOR_DATA_DIR when set and not empty, else "zor" in the home folder ($HOME,
// else the account's home).
std::filesystem::path operatorDataFolder();

// Makes `folder` the working directory, creating it first when missing: its
// parents as usual, the folder itself readable by its owner only (0700), since
// it holds the students' records. False, with why in Chinese in `reason`,
// when it cannot be created or entered.
bool enterDataFolder(const std::filesystem::path& folder, std::string& reason);

}  // namespace zor
