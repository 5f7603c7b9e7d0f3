#pragma once
// Student rows as tab-separated text, one row a line: fields separated by tabs,
// a tab, newline, carriage return or backslash inside a field written as \t,
// \n, \r or \\; null and empty both as an empty field; dates as yyyy-MM-dd.
// Both directions go a row at a time through block buffers, so that a million
// rows cost no more memory than one.
#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "cli/line_reader.h"
#include "cli/out_buffer.h"
#include "data/rows/row_buffer.h"
#include "data/tables/schema.h"
#include "data/text/value.h"

namespace zor {

class TsvWriter {
  public:
    explicit TsvWriter(std::ostream& out) : out_(out) {}

    // One row of the student fields (missing cells as empty fields, extra ones ignored).
    void write(std::span<const TextView> fields);
    void write(const RowBuffer& rows);
    // One row of any fields, each as it is (a null as an empty field).
    void writeFields(std::span<const TextView> fields);
    // Lines made with appendLine(), as they are.
    void writeLines(std::string_view lines) { out_.append(lines); }
    // The line write() would write for the fields, appended to `to` (on any thread).
    static void appendLine(std::string& to, std::span<const TextView> fields);
    // Hands what is buffered to the stream and flushes it.
    void flush() { out_.flush(); }

  private:
    OutBuffer out_;
};

// Reads rows; an empty field becomes null. A line ending in \r\n loses the \r.
class TsvReader {
  public:
    explicit TsvReader(std::istream& in) : lines_(in) {}

    // The next row's student fields, valid until the next call; false at the
    // end, or at the first malformed escape or read fault (error() says which).
    bool next(std::span<const TextView>& fields);
    // Empty, or the fault as a text naming the line ("第N行...").
    const std::string& error() const { return error_; }

  private:
    LineReader lines_;
    std::size_t lineNo_ = 0;
    std::array<TextView, col::kStudentCount> fields_{};
    std::array<std::string, col::kStudentCount> unescaped_;
    std::string error_;
};

}  // namespace zor
