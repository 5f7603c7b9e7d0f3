#pragma once
// PostgreSQL's COPY through libpq, on a connection of its own beside the ODBC
// one: the bulk paths of the shared server (many new rows stored, a whole list
// read) in COPY's text format, a stream of rows instead of a statement and a
// round trip for each part of them.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/text/value.h"

struct pg_conn;

namespace zor {

// libpq's connection keywords with their values (host, port, dbname, user,
// sslmode); empty when there is no server to copy with.
using CopySettings = std::vector<std::pair<std::string, std::string>>;

// Appends one cell to a line of COPY's text format: null as \N, text with
// backslash, tab, line feed and carriage return escaped (an empty text stays
// empty, not null).
void appendCopyField(std::string& line, TextView value);

// The cells of one line of COPY's text format (without its line feed),
// unescaped into `room`, which they view. False when a backslash ends the line.
bool splitCopyLine(std::string_view line, std::string& room, std::vector<TextView>& cells);

class PostgresLink {
  public:
    // Connects with `settings` (never through a connection string: a value
    // cannot add keywords of its own), in UTF-8 and ISO dates, then runs
    // `session` (the settings every connection of the system gets).
    PostgresLink(const CopySettings& settings, const std::string& session);
    ~PostgresLink();
    PostgresLink(const PostgresLink&) = delete;
    PostgresLink& operator=(const PostgresLink&) = delete;

    bool connected() const { return connected_; }
    // The server's or libpq's words for the last failure.
    const std::string& error() const { return error_; }

    // A statement without rows.
    bool command(const std::string& sql);

    // COPY ... FROM STDIN: begun, given its lines in parts of any size, then
    // ended kept (true when the server took every row) or given up.
    bool beginCopyIn(const std::string& sql);
    bool putCopyData(std::string_view part);
    bool endCopyIn(bool keep);
    // COPY ... TO STDOUT: each line, without its line feed, to `consume`;
    // false from it stops the read (the connection is then of no more use).
    bool copyOut(const std::string& sql, const std::function<bool(std::string_view)>& consume);

  private:
    bool fail(std::string why);

    pg_conn* conn_ = nullptr;
    bool connected_ = false;
    std::string error_;
};

}  // namespace zor
