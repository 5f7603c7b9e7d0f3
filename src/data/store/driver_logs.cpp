#include "data/store/driver_logs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "data/text/ascii.h"
#include "data/text/value.h"

// unixODBC's own answer to where it reads odbcinst.ini from (ODBCSYSINI, or
// the folder it was built with); exported by libodbcinst, declared in its
// private header only, whose guard clashes with odbcinst.h.
extern "C" char* odbcinst_system_file_path(char* buffer);

namespace zor {

namespace fs = std::filesystem;

namespace {

// The driver settings that write logs: the communication log and the debug log.
bool isLogKey(std::string_view key) {
    return equalsIgnoringAsciiCase(key, "CommLog") || equalsIgnoringAsciiCase(key, "Debug");
}

// `text` with every log setting that is on turned off; empty when none is on.
std::string withLogsOff(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    bool changed = false;
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string_view key = trimBlanks(std::string_view(line).substr(0, eq));
            const std::string_view value = trimBlanks(std::string_view(line).substr(eq + 1));
            if (isLogKey(key) && !value.empty() && value != "0") {
                line = std::string(key) + "=0";
                changed = true;
            }
        }
        out.append(line).push_back('\n');
    }
    return changed ? out : std::string();
}

// The user's own folder for the copy, kept between runs (one copy per user,
// rewritten by each start, never left behind per run): $XDG_RUNTIME_DIR/zor,
// else zor-odbcinst-<uid> in the temporary folder. Empty when it is not a
// folder of this user's alone (another user may have made it first).
fs::path ownFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path folder =
        runtime && *runtime
            ? fs::path(runtime) / "zor"
            : fs::temp_directory_path() / ("zor-odbcinst-" + std::to_string(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return folder;
}

// Writes `text` as `file`, whole: through a file of its own renamed over it,
// so that another start reading the copy meanwhile never sees half of it.
bool writeWhole(const fs::path& file, const std::string& text) {
    const fs::path partial = file.string() + "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            ::unlink(partial.c_str());
            return false;
        }
    }
    if (::rename(partial.c_str(), file.c_str()) == 0) return true;
    ::unlink(partial.c_str());
    return false;
}

}  // namespace

void keepDriverLogsOff() {
    static bool done = false;
    if (done) return;
    done = true;
    // The driver manager finds odbcinst.ini as ODBCINSTINI relative to the
    // system folder (ODBCSYSINI, or where it was built to look).
    char buffer[4096] = {};
    const fs::path system = odbcinst_system_file_path(buffer);
    const char* named = std::getenv("ODBCINSTINI");
    const fs::path source = system / (named && *named ? named : "odbcinst.ini");
    std::ifstream in(source, std::ios::binary);
    const std::string quiet = withLogsOff({std::istreambuf_iterator<char>(in), {}});
    if (quiet.empty()) return;

    const fs::path folder = ownFolder();
    const fs::path copy = folder / "odbcinst.ini";
    if (folder.empty() || !writeWhole(copy, quiet)) return;
    setenv("ODBCINSTINI", copy.lexically_relative(system).c_str(), 1);
}

}  // namespace zor
