/*
 * Gives the fuzz checks their input file, a sink that flattens a sheet into text, and the way a
 * fault ends the run. A check returns its fault as a string, empty for none, and abortOn() turns
 * any other into an abort.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace zor::fuzz {

InputFile::InputFile(std::string_view tag, std::string_view extension) {
    std::filesystem::path dir = "/dev/shm";
    if (!std::filesystem::is_directory(dir)) dir = std::filesystem::temp_directory_path();
    // The process id keeps fuzzers running side by side apart, the tag the files within one
    // process.
    path_ = (dir / ("zor-fuzz-" + std::to_string(::getpid()) + "-" + std::string(tag) +
                    std::string(extension)))
                .string();
}

InputFile::~InputFile() { std::remove(path_.c_str()); }

void InputFile::write(std::string_view bytes) const {
    FILE* f = std::fopen(path_.c_str(), "wb");
    // fclose() is part of the test because buffered bytes may fail to reach the file only then.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f)) {
        std::perror(path_.c_str());
        std::abort();
    }
}

bool FlattenSink::row(std::uint32_t sheetRow, std::span<Cell> cells) {
    text += std::to_string(sheetRow) + ":";
    for (const Cell& c : cells) {
        // The kind goes in too, so equal text in cells of different kinds still differs.
        text += std::to_string(static_cast<int>(c.kind));
        text += c.text;
        text += '|';
    }
    text += '\n';
    return true;
}

void FlattenSink::merged(const MergedRange& m) {
    text += "merged " + std::to_string(m.firstRow) + "," + std::to_string(m.firstColumn) + ":" +
            std::to_string(m.lastRow) + "," + std::to_string(m.lastColumn) + "\n";
}

std::string refusalWithoutName(const std::string& error, const std::string& path) {
    if (error.empty() || error.find(path) != std::string::npos) return {};
    return "a refusal without the file's name: " + error;
}

void abortOn(const std::string& fault) {
    if (fault.empty()) return;
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
}

}  // namespace zor::fuzz
