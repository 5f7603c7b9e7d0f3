/*
 * Splits a stream into lines held in one growing buffer. next() searches the unread bytes between
 * pos_ and end_ for a newline and calls fill() when there is none; fill() makes room and appends
 * what readSome() delivers. Because fill() may move or replace the buffer, a view from an earlier
 * call must not be used after it.
 */
#include "cli/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace zor {

LineReader::LineReader(std::istream& in, std::size_t blockSize)
    : in_(in),
      fromStdin_(in.rdbuf() == std::cin.rdbuf()),
      buf_(new char[blockSize]),
      cap_(blockSize) {}

std::size_t LineReader::readSome(char* to, std::size_t max) {
    if (fromStdin_) {
        // read() returns what a pipe holds now, so output follows input as it
        // arrives instead of waiting for a full block.
        while (true) {
            const ssize_t n = ::read(STDIN_FILENO, to, max);
            if (n >= 0) return static_cast<std::size_t>(n);
            // A signal came before any data: read again rather than report a failure.
            if (errno == EINTR) continue;
            failed_ = true;
            return 0;
        }
    }
    in_.read(to, static_cast<std::streamsize>(max));
    if (in_.bad()) failed_ = true;
    return static_cast<std::size_t>(in_.gcount());
}

// Adds at least one byte or returns false; after that eof_ keeps the stream from being read again.
bool LineReader::fill() {
    if (eof_) return false;
    // Keep the unfinished line, moved to the front; grow only for a line
    // longer than the whole buffer.
    const std::size_t kept = end_ - pos_;
    if (pos_ > 0) {
        std::memmove(buf_.get(), buf_.get() + pos_, kept);
        pos_ = 0;
        end_ = kept;
    }
    if (end_ == cap_) {
        std::unique_ptr<char[]> bigger(new char[cap_ * 2]);
        std::memcpy(bigger.get(), buf_.get(), end_);
        buf_ = std::move(bigger);
        cap_ *= 2;
    }
    if (beforeRead_) beforeRead_();
    const std::size_t n = readSome(buf_.get() + end_, cap_ - end_);
    if (n == 0) {
        eof_ = true;
        return false;
    }
    end_ += n;
    return true;
}

bool LineReader::next(std::string_view& line) {
    while (true) {
        char* base = buf_.get();
        // scanned_ counts from pos_, so it stays right when fill() moves the line to the front.
        // Without it a long line would be searched from its start after each read.
        const std::size_t from = pos_ + scanned_;
        if (auto* nl = static_cast<char*>(std::memchr(base + from, '\n', end_ - from))) {
            std::size_t len = static_cast<std::size_t>(nl - (base + pos_));
            // For "ab\r\n" len is 3 and drops to 2, while pos_ still moves past both ending bytes.
            if (len > 0 && base[pos_ + len - 1] == '\r') --len;
            line = std::string_view(base + pos_, len);
            pos_ = static_cast<std::size_t>(nl - base) + 1;
            scanned_ = 0;
            return true;
        }
        scanned_ = end_ - pos_;
        if (!fill()) {
            if (pos_ == end_) return false;
            line = std::string_view(buf_.get() + pos_, end_ - pos_);
            pos_ = end_;
            scanned_ = 0;
            return true;
        }
    }
}

}  // namespace zor
