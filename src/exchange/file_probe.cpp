#include "exchange/file_probe.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "data/ascii.h"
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

FileProbe::~FileProbe() = default;

bool FileProbe::hasExtension(std::string_view extension) const {
    const std::string_view name = path_;
    return name.size() >= extension.size() &&
           equalsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension);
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
            source_ = std::make_unique<xls::FileSource>();
            compound_ = std::make_unique<xls::CompoundFile>();
            if (!source_->open(path_) || !compound_->open(*source_).empty()) compound_.reset();
        }
    }
    return compound_.get();
}

bool FileProbe::folderHolds(std::string_view name) const {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::u8path(path_);
    return std::filesystem::is_directory(folder, ec) &&
           std::filesystem::exists(folder / std::filesystem::u8path(name), ec);
}

}  // namespace zor
