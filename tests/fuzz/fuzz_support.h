#pragma once
// What the harnesses share: the readers take a path, so each input is written
// to a file of the process's own (in /dev/shm when there is one); a sink that
// keeps what a sheet delivered as one text, to compare two reads.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "exchange/workbook_reader.h"

namespace zor::fuzz {

class InputFile {
  public:
    // A file named zor-fuzz-PID-TAG.EXT in /dev/shm, else the temporary folder.
    InputFile(std::string_view tag, std::string_view extension);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Replaces the file's contents; aborts when it cannot be written.
    void write(std::string_view bytes) const;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Every row, cell, merged range and estimate the reader reported, in order.
class FlattenSink : public SheetSink {
  public:
    bool row(std::uint32_t sheetRow, std::span<Cell> cells) override;
    void merged(const MergedRange& m) override;
    std::string text;
};

// The bytes libFuzzer hands over, as text.
inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// What is wrong with a refusal that does not name the file; empty when it
// names it, or when there is none.
std::string refusalWithoutName(const std::string& error, const std::string& path);

// Prints the fault and aborts when there is one: the fuzzer keeps the input.
void abortOn(const std::string& fault);

}  // namespace zor::fuzz
