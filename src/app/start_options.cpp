/*
 * Turns the command line into three independent flags and supplies the usage text; acting on the
 * flags is left to the caller.
 */
#include "app/start_options.h"

#include <string_view>

#include "app/version.h"

namespace zor {

StartOptions readStartOptions(int argc, const char* const* argv) {
    StartOptions options;
    // Starts behind the program name and stops at a null entry, so a null argv or an argc of 0
    // gives the defaults. Words are compared whole and may come in any order or repeatedly;
    // "--help=1" sets nothing.
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") options.version = true;
        if (arg == "--help") options.help = true;
        if (arg == "--data-folder") options.dataFolder = true;
    }
    return options;
}

std::string startUsage() {
    return "用法 (usage): zor [--data-folder] [--version] [--help]\n"
           "zor " +
           std::string(kVersion) +
           " — 学生信息采集 (student information collection)\n"
           "  --data-folder  在数据文件夹中工作：$ZOR_DATA_DIR，默认 "
           "~/zor（没有时建立，仅本人可访问）\n"
           "                 work in the data folder: $ZOR_DATA_DIR, by default ~/zor\n"
           "                 (created owner-only when missing); the menu entry uses it\n"
           "  --version      显示版本号 (print the version)\n"
           "  --help         显示本说明 (print this text)\n"
           "没有 --data-folder 时，数据库 zor.mdb 在启动时的工作目录中。\n"
           "Without --data-folder the database zor.mdb lives in the working directory.\n";
}

}  // namespace zor
