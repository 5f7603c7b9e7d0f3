#include "data/driver_logs.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "data/ascii.h"
#include "data/value.h"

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

fs::path privateFolder;

void removePrivateFolder() {
    std::error_code ec;
    if (!privateFolder.empty()) fs::remove_all(privateFolder, ec);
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

    std::string pattern = (fs::temp_directory_path() / "zor-odbcinst-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    privateFolder = pattern;
    const fs::path copy = privateFolder / "odbcinst.ini";
    {
        std::ofstream out(copy, std::ios::binary);
        out << quiet;
        if (!out.flush()) {
            removePrivateFolder();
            return;
        }
    }
    std::atexit(removePrivateFolder);
    setenv("ODBCINSTINI", copy.lexically_relative(system).c_str(), 1);
}

}  // namespace zor
