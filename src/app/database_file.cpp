/*
 * Sorts what lies at a path from the outside in: the link, its target's type, whether it opens,
 * then its first 64 bytes. Each test counts on the earlier ones having passed, so their order
 * matters. A fault ends without a full stop because connlocaldb appends its words about
 * restarting.
 */
#include "app/database_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zor {

namespace fs = std::filesystem;

namespace {
// Access files carry their engine's name near the start of the first page,
// SQLite files begin with their format's name.
DatabaseFileKind kindOfContent(const std::string& head) {
    if (head.empty()) return DatabaseFileKind::Empty;
    // The explicit 16 takes in the closing null, at which a plain literal would end.
    if (head.starts_with(std::string_view("SQLite format 3\0", 16)))
        return DatabaseFileKind::Sqlite;
    if (head.find("Standard Jet DB") != std::string::npos ||
        head.find("Standard ACE DB") != std::string::npos)
        return DatabaseFileKind::Access;
    return DatabaseFileKind::Other;
}
}  // namespace

DatabaseFileCheck checkDatabaseFile(const std::string& path) {
    const std::string named = "数据库文件 " + path;
    std::error_code ec;
    // Does not follow the link, so a link to nothing is told from an absent file.
    const fs::file_status link = fs::symlink_status(path, ec);
    if (!fs::exists(link)) return {DatabaseFileKind::Absent, {}};
    if (fs::is_symlink(link) && !fs::exists(path, ec)) {
        const fs::path target = fs::read_symlink(path, ec);
        return {DatabaseFileKind::DanglingLink, named + " 是一个链接，但它指向的文件 " +
                                                    target.string() +
                                                    " 不存在。请恢复该文件（或移走这个链接）"};
    }
    // Must precede the opening: a folder may open for reading on Linux, yield no bytes and pass
    // for Empty.
    if (fs::is_directory(path, ec))
        return {DatabaseFileKind::Directory,
                named + " 是一个文件夹，不是数据库文件。请移走该文件夹（或为它改名）"};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // access() is asked again for its errno, since a stream promises none.
        const std::string why = access(path.c_str(), R_OK) != 0 ? std::string(std::strerror(errno))
                                                                : std::string("无法打开");
        return {DatabaseFileKind::Unreadable,
                "无法读取" + named + "（" + why + "）。请检查该文件的权限"};
    }
    std::string head(64, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    // Cut to what was read: a 0-byte file gives an empty head, not 64 nulls that would count as
    // Other.
    head.resize(static_cast<std::size_t>(in.gcount()));
    const DatabaseFileKind kind = kindOfContent(head);
    if (kind == DatabaseFileKind::Access)
        return {kind, named +
                          " 是 Access 数据库文件，本程序无法打开这种格式。"
                          "请换用本程序自己的数据库文件（或移走该文件）"};
    if (kind == DatabaseFileKind::Other)
        return {kind, named +
                          " 不是本程序的数据库文件或已损坏，无法打开。"
                          "请换用完整的数据库文件（或移走该文件）"};
    return {kind, {}};
}

}  // namespace zor
