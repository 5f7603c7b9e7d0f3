#pragma once
// What the registry of import formats looks at to tell them apart: the first
// bytes of a file, the entries of a zip, the streams of a compound file, the
// entries of a folder. Each is read once, when a signature first asks for it.
#include <memory>
#include <string>
#include <string_view>

namespace zor {

namespace xlsx {
class ZipArchive;
}
namespace xls {
class CompoundFile;
class FileSource;
}  // namespace xls

class FileProbe {
  public:
    explicit FileProbe(std::string path);
    ~FileProbe();
    FileProbe(const FileProbe&) = delete;
    FileProbe& operator=(const FileProbe&) = delete;

    const std::string& path() const { return path_; }
    // false when the path cannot be opened for reading.
    bool opened() const { return opened_; }
    // The first bytes, up to 4 KiB: empty for an empty file or a folder.
    std::string_view head() const { return head_; }
    bool startsWith(std::string_view signature) const { return head_.starts_with(signature); }
    // The first bytes as text to look for markup in: behind a UTF-16 byte
    // order mark turned into UTF-8 (up to the last whole character), else as they are.
    std::string_view textHead();
    // Whether the name ends in `extension` (".et"), compared without case.
    bool hasExtension(std::string_view extension) const;

    // The zip's table of entries; null when the file is no zip minizip can open.
    const xlsx::ZipArchive* zip();
    // The compound file's directory; null when the file is no compound file
    // whose directory can be read.
    const xls::CompoundFile* compoundFile();
    // Whether the path is a folder holding `name` (a file or a folder in it).
    bool folderHolds(std::string_view name) const;

  private:
    std::string path_;
    bool opened_ = false;
    std::string head_;
    bool zipTried_ = false, compoundTried_ = false, textTried_ = false;
    std::string textHead_;
    std::unique_ptr<xlsx::ZipArchive> zip_;
    std::unique_ptr<xls::FileSource> source_;
    std::unique_ptr<xls::CompoundFile> compound_;
};

}  // namespace zor
