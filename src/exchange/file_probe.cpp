/*
 * Gathers the evidence for recognising a file's format: the constructor reads the head once, and
 * the costlier looks at zip entries, compound streams or UTF-16 text wait until asked for. Each of
 * those sets its tried flag first, so a failure is remembered and not repeated.
 */
#include "exchange/file_probe.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data/text/ascii.h"
#include "data/text/text_codec.h"
#include "exchange/xls/cfb_container.h"
#include "exchange/xlsx/xlsx_package.h"

namespace zor {

namespace {
constexpr std::size_t kHeadBytes = 4096;
constexpr std::string_view kZipSignature{"PK\x03\x04", 4};
}  // namespace

FileProbe::FileProbe(std::string path) : path_(std::move(path)) {
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return;
    opened_ = true;
    head_.resize(kHeadBytes);
    head_.resize(std::fread(head_.data(), 1, head_.size(), f));  // 0 for a folder
    std::fclose(f);
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares.
FileProbe::~FileProbe() = default;

bool FileProbe::hasExtension(std::string_view extension) const {
    const std::string_view name = path_;
    return name.size() >= extension.size() &&
           equalsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
}

std::string_view FileProbe::textHead() {
    if (!startsWith("\xFF\xFE") && !startsWith("\xFE\xFF")) return head_;
    if (!textTried_) {
        textTried_ = true;
        const std::string_view units =
            std::string_view(head_).substr(2, (head_.size() - 2) & ~std::size_t(1));
        // The head may end between the two halves of a surrogate pair, which makes the conversion
        // fail; a second try leaves out the last two bytes. If that fails too, the text stays
        // empty.
        for (std::size_t cut = 0; cut <= 2 && cut <= units.size(); cut += 2)
            if (auto text = utf16ToUtf8(units.substr(0, units.size() - cut), head_[0] == '\xFE')) {
                textHead_ = std::move(*text);
                break;
            }
    }
    return textHead_;
}

const xlsx::ZipArchive* FileProbe::zip() {
    if (!zipTried_) {
        zipTried_ = true;
        if (startsWith(kZipSignature)) {
            zip_ = std::make_unique<xlsx::ZipArchive>();
            if (!zip_->open(path_).empty()) zip_.reset();
        }
    }
    return zip_.get();
}

const xls::CompoundFile* FileProbe::compoundFile() {
    if (!compoundTried_) {
        compoundTried_ = true;
        if (xls::hasCompoundFileSignature(head_)) {
            // source_ is declared before compound_ and so is destroyed after it.
            source_ = std::make_unique<xls::FileSource>();
            compound_ = std::make_unique<xls::CompoundFile>();
            if (!source_->open(path_) || !compound_->open(*source_).empty()) compound_.reset();
        }
    }
    return compound_.get();
}

bool FileProbe::folderHolds(std::string_view name) const {
    // The error_code overloads make a path that cannot be examined answer false instead of
    // throwing.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::u8path(path_);
    return std::filesystem::is_directory(folder, ec) &&
           std::filesystem::exists(folder / std::filesystem::u8path(name), ec);
}

}  // namespace zor
