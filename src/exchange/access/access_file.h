#pragma once
// An Access database file (Jet 4 .mdb, ACE .accdb) held in memory as pages,
// with bounds-checked reads: every fault of a damaged file becomes a Fault
// whose text says what is broken, never a read outside the file.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zor::access {

// What is wrong with the file, in Chinese, to follow "文件“PATH”".
class Fault : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    explicit Fault(std::string_view what) : std::runtime_error(std::string(what)) {}
};

inline constexpr std::string_view kDamaged = "已损坏，无法作为 Access 数据库读取";
inline constexpr std::string_view kTruncated =
    "不完整（文件被截断或已损坏），无法作为 Access 数据库读取";

enum class Engine { Jet3, Jet4, Ace };

// Whether the first bytes carry an Access engine's name (Jet or ACE).
bool hasAccessSignature(std::string_view head);

// A little-endian integer at `at`; throws Fault when it lies outside `bytes`.
std::uint16_t u16(std::string_view bytes, std::size_t at);
std::uint32_t u32(std::string_view bytes, std::size_t at);
std::uint8_t u8(std::string_view bytes, std::size_t at);
// bytes[from, from + length), throwing when it lies outside.
std::string_view slice(std::string_view bytes, std::size_t from, std::size_t length);

class AccessFile {
  public:
    // Takes the whole file. Throws Fault for a file that is not a Jet 4 or
    // ACE database, or is cut short within its first page.
    explicit AccessFile(std::string bytes);

    Engine engine() const { return engine_; }
    static constexpr std::size_t kPageSize = 4096;
    std::uint32_t pageCount() const {
        return static_cast<std::uint32_t>(bytes_.size() / kPageSize);
    }
    // Throws Fault for a page past the end of the file.
    std::string_view page(std::uint32_t number) const;

  private:
    std::string bytes_;
    Engine engine_ = Engine::Jet4;
};

// Reads the file at `path`; throws Fault when it cannot be read.
std::string readWholeFile(const std::string& path);

}  // namespace zor::access
