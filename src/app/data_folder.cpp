/*
 * Chooses the operator's folder from the environment or the account and makes it the process's
 * working directory, against which relative paths are resolved from then on.
 */
#include "app/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zor {

namespace fs = std::filesystem;

fs::path operatorDataFolder() {
    if (const char* dir = std::getenv("ZOR_DATA_DIR"); dir && *dir) return dir;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        // With no account entry either, home is empty and the result is the relative path "zor",
        // under the current directory.
        home = pw && pw->pw_dir ? pw->pw_dir : "";
    }
    return fs::path(home) / "zor";
}

bool enterDataFolder(const fs::path& folder, std::string& reason) {
    const std::string named = "数据文件夹“" + folder.string() + "”";
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        // A bare "zor" has no parent to make. An error in `ec` is not examined here: the mkdir
        // below then fails too and supplies the reason.
        if (const fs::path parent = folder.parent_path(); !parent.empty())
            fs::create_directories(parent, ec);
        // chmod too: mkdir's mode is narrowed by the umask but never widened.
        if (mkdir(folder.c_str(), 0700) != 0 || chmod(folder.c_str(), 0700) != 0) {
            reason = "无法建立" + named + "：" + std::strerror(errno);
            return false;
        }
    } else if (!fs::is_directory(folder, ec)) {
        reason = named + "不是文件夹";
        return false;
    }
    if (chdir(folder.c_str()) != 0) {
        reason = "无法进入" + named + "：" + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace zor
