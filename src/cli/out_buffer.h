#pragma once
// Collects output in one fixed block and writes it to the stream in large
// pieces, so that a line of output costs neither an allocation nor a call
// into the stream.
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace zor {

class OutBuffer {
  public:
    explicit OutBuffer(std::ostream& out, std::size_t blockSize = 1 << 18)
        : out_(out), buf_(new char[blockSize]), cap_(blockSize) {}
    ~OutBuffer() { flush(); }
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    std::size_t blockSize() const { return cap_; }
    // Makes room for at least n more bytes (n must not exceed the block size).
    void reserve(std::size_t n) {
        if (cap_ - len_ < n) write();
    }
    void put(char c) { buf_[len_++] = c; }
    // The next n bytes of the block, to be filled by the caller (after reserve).
    char* claim(std::size_t n) {
        char* p = buf_.get() + len_;
        len_ += n;
        return p;
    }
    void put(std::string_view s) {
        std::memcpy(buf_.get() + len_, s.data(), s.size());
        len_ += s.size();
    }
    // Any number of bytes: through the block, or past it when they would not fit.
    void append(std::string_view s) {
        if (cap_ - len_ < s.size()) {
            write();
            if (s.size() > cap_) {
                out_.write(s.data(), static_cast<std::streamsize>(s.size()));
                return;
            }
        }
        put(s);
    }
    // Hands everything to the stream and flushes it.
    void flush() {
        write();
        out_.flush();
    }

  private:
    void write() {
        if (len_) out_.write(buf_.get(), static_cast<std::streamsize>(len_));
        len_ = 0;
    }

    std::ostream& out_;
    std::unique_ptr<char[]> buf_;
    std::size_t cap_;
    std::size_t len_ = 0;
};

}  // namespace zor
