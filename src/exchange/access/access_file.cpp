/*
 * Loads a database file whole and checks it before handing out pages. The constructor tests the
 * engine's name, then the version, then the size, and throws at the first that fails. After that,
 * page() gives views into the bytes the object owns, which hold only while it lives. The integer
 * readers all go through slice(), which does the bounds check.
 */
#include "exchange/access/access_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "exchange/xls/byte_order.h"

namespace zor::access {

namespace {
constexpr std::string_view kJetName = "Standard Jet DB";
constexpr std::string_view kAceName = "Standard ACE DB";
constexpr std::size_t kNameOffset = 4;
constexpr std::size_t kVersionOffset = 0x14;
}  // namespace

bool hasAccessSignature(std::string_view head) {
    // Both names are 15 bytes long, so one length serves for either: a head needs at least 4 + 15
    // = 19 bytes.
    if (head.size() < kNameOffset + kJetName.size() || head[0] != '\0') return false;
    const std::string_view name = head.substr(kNameOffset, kJetName.size());
    return name == kJetName || name == kAceName;
}

std::string_view slice(std::string_view bytes, std::size_t from, std::size_t length) {
    // Subtracting, instead of adding from and length, keeps a huge length in a damaged file from
    // wrapping round and passing the check.
    if (from > bytes.size() || length > bytes.size() - from) throw Fault(kDamaged);
    return bytes.substr(from, length);
}

std::uint8_t u8(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(slice(bytes, at, 1)[0]);
}

std::uint16_t u16(std::string_view bytes, std::size_t at) {
    return xls::le16(reinterpret_cast<const unsigned char*>(slice(bytes, at, 2).data()));
}

std::uint32_t u32(std::string_view bytes, std::size_t at) {
    return xls::le32(reinterpret_cast<const unsigned char*>(slice(bytes, at, 4).data()));
}

AccessFile::AccessFile(std::string bytes) : bytes_(std::move(bytes)) {
    if (!hasAccessSignature(bytes_)) throw Fault("不是 Access 数据库文件");
    const std::uint8_t version = u8(bytes_, kVersionOffset);
    // Judged before the size, so that an old database gets the advice to convert it and not a
    // message about truncation.
    if (version == 0)
        throw Fault(
            "是 Access 97 或更早版本（Jet 3）的数据库，本程序只能读取 Access 2000 及以后版本的 "
            ".mdb 和 .accdb 文件。请先在 Access 中把它转换为较新的版本");
    // With the Jet name, version 1 means Jet4, and 2 or more means Ace.
    engine_ = bytes_.compare(kNameOffset, kAceName.size(), kAceName) == 0 || version >= 2
                  ? Engine::Ace
                  : Engine::Jet4;
    // A database is whole pages; anything else was cut short (or grown by junk).
    if (bytes_.size() < 3 * kPageSize || bytes_.size() % kPageSize != 0) throw Fault(kTruncated);
}

std::string_view AccessFile::page(std::uint32_t number) const {
    if (number >= pageCount()) throw Fault(kTruncated);
    return std::string_view(bytes_).substr(std::size_t(number) * kPageSize, kPageSize);
}

std::string readWholeFile(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw Fault("无法打开（" + std::string(std::strerror(errno)) + "）");
    std::string bytes;
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) bytes.append(buffer, got);
    // fread gives 0 both at the end and on an error; ferror tells the two apart.
    if (std::ferror(f.get())) throw Fault("无法读取（" + std::string(std::strerror(errno)) + "）");
    return bytes;
}

}  // namespace zor::access
