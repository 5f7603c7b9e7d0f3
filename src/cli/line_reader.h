#pragma once
// Reads a stream line by line in large blocks, handing out views into its own
// buffer so that a line costs no allocation. Lines end at '\n'; a '\r' right
// before it belongs to the line ending. A last line without '\n' still counts.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <utility>

namespace zor {

class LineReader {
  public:
    explicit LineReader(std::istream& in, std::size_t blockSize = 1 << 20);

    // The next line without its ending; false at the end of the input. The
    // view stays valid until the next call.
    bool next(std::string_view& line);

    // Called each time the buffer holds no complete line and the reader is
    // about to wait for input: the moment to pass on the output so far.
    void onBeforeRead(std::function<void()> f) { beforeRead_ = std::move(f); }

    // The stream reported a read error (not just its end).
    bool failed() const { return failed_; }

  private:
    bool fill();
    std::size_t readSome(char* to, std::size_t max);

    std::istream& in_;
    std::function<void()> beforeRead_;
    bool fromStdin_;  // std::cin is read straight from its descriptor, for streaming
    std::unique_ptr<char[]> buf_;
    std::size_t cap_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t scanned_ = 0;  // bytes from pos_ known to hold no '\n'
    bool eof_ = false;
    bool failed_ = false;
};

}  // namespace zor
