/*
 * Moves rows to and from PostgreSQL in the text format of COPY, over libpq. Cells are escaped one
 * at a time by appendCopyField, which leaves separators and line ends to its caller, and
 * splitCopyLine turns a received line back into cells. PostgresLink owns one connection: a load is
 * beginCopyIn, any number of putCopyData, then endCopyIn, while copyOut does a whole read in one
 * call. Failures come back as false, with the reason in error_.
 */
#include "data/store/postgres_copy.h"

#include <libpq-fe.h>

#include <memory>

namespace zor {

void appendCopyField(std::string& line, TextView value) {
    if (!value) {
        line.append("\\N");
        return;
    }
    // A raw tab or line end would end the field or row early. Doubling the backslash also keeps
    // the text \N apart from a null: it goes out as \\N.
    for (const char c : *value) {
        switch (c) {
            case '\\':
                line.append("\\\\");
                break;
            case '\t':
                line.append("\\t");
                break;
            case '\n':
                line.append("\\n");
                break;
            case '\r':
                line.append("\\r");
                break;
            default:
                line.push_back(c);
        }
    }
}

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One field's text unescaped onto `room`; false when a backslash ends it.
bool unescapeField(std::string_view field, std::string& room) {
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            room.push_back(c);
            continue;
        }
        if (++i == field.size()) return false;
        const char e = field[i];
        switch (e) {
            case 'b':
                room.push_back('\b');
                break;
            case 'f':
                room.push_back('\f');
                break;
            case 'n':
                room.push_back('\n');
                break;
            case 'r':
                room.push_back('\r');
                break;
            case 't':
                room.push_back('\t');
                break;
            case 'v':
                room.push_back('\v');
                break;
            case 'x':
                // Takes one or two hex digits: \x41 gives 4 * 16 + 1 = 65, the letter A. Without a
                // digit, \x is a plain x.
                if (i + 1 < field.size() && hexValue(field[i + 1]) >= 0) {
                    int v = hexValue(field[++i]);
                    if (i + 1 < field.size() && hexValue(field[i + 1]) >= 0)
                        v = v * 16 + hexValue(field[++i]);
                    room.push_back(static_cast<char>(v));
                } else {
                    room.push_back('x');
                }
                break;
            default:
                if (isOctal(e)) {
                    // Up to three octal digits, the first already in e: \101 gives (1 * 8 + 0) * 8
                    // + 1 = 65. A larger value keeps its low byte, so \777 (511) becomes 255.
                    int v = e - '0';
                    for (int k = 0; k < 2 && i + 1 < field.size() && isOctal(field[i + 1]); ++k)
                        v = v * 8 + (field[++i] - '0');
                    room.push_back(static_cast<char>(v));
                } else {
                    room.push_back(e);  // the character itself (\\ among them)
                }
        }
    }
    return true;
}

}  // namespace

// Expects the line without its newline; an empty line gives one empty cell. The cells that are not
// null point into `room`, so they hold only until it is next changed. After false, `cells` may
// still hold the fields before the bad one.
bool splitCopyLine(std::string_view line, std::string& room, std::vector<TextView>& cells) {
    cells.clear();
    room.clear();
    // Unescaped text is never longer: the views into `room` stay valid.
    room.reserve(line.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        const std::string_view field = line.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        // Compared before unescaping, since an escaped \\N would afterwards look the same as the
        // null mark.
        if (field == "\\N") {
            cells.emplace_back(std::nullopt);
        } else {
            const std::size_t from = room.size();
            if (!unescapeField(field, room)) return false;
            cells.emplace_back(std::string_view(room).substr(from));
        }
        if (tab == std::string_view::npos) return true;
        start = tab + 1;
    }
}

PostgresLink::PostgresLink(const CopySettings& settings, const std::string& session) {
    CopySettings all = settings;
    // Added after the caller's settings because libpq takes the last value of a repeated keyword:
    // an `options` given by the caller is replaced.
    all.emplace_back("client_encoding", "UTF8");
    all.emplace_back("options", "-c DateStyle=ISO,YMD");
    all.emplace_back("fallback_application_name", "zor");
    std::vector<const char*> keywords, values;
    for (const auto& [keyword, value] : all) {
        keywords.push_back(keyword.c_str());
        values.push_back(value.c_str());
    }
    // libpq finds the end of both arrays by the null. The pointers lead into the strings of `all`,
    // which must not change before the call.
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keywords.data(), values.data(), 0);
    // A failed attempt usually still yields a connection object, which holds the message and is
    // freed by the destructor.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        fail(conn_ ? PQerrorMessage(conn_) : "libpq 无法分配连接");
        return;
    }
    // Set before the session statement, because command refuses to run without it, and taken back
    // when that statement fails.
    connected_ = true;
    if (!session.empty() && !command(session)) connected_ = false;
}

PostgresLink::~PostgresLink() {
    if (conn_) PQfinish(conn_);
}

bool PostgresLink::fail(std::string why) {
    error_ = std::move(why);
    while (!error_.empty() && (error_.back() == '\n' || error_.back() == ' ')) error_.pop_back();
    return false;
}

namespace {
struct ResultFree {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// The results left of a statement; true when each was `wanted`, otherwise
// the first refusal's words in `error`.
bool drainResults(PGconn* conn, ExecStatusType wanted, std::string& error) {
    bool ok = true;
    // Read until null even after a refusal: with results left over, the connection could not start
    // another statement. Only the first refusal's words are kept.
    while (Result r{PQgetResult(conn)}) {
        if (PQresultStatus(r.get()) != wanted && ok) {
            error = PQresultErrorMessage(r.get());
            ok = false;
        }
    }
    if (ok && PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
        ok = false;
    }
    return ok;
}
}  // namespace

bool PostgresLink::command(const std::string& sql) {
    if (!connected_) return fail("未连接");
    const Result r{PQexec(conn_, sql.c_str())};
    if (!r) return fail(PQerrorMessage(conn_));
    // A statement that returns rows counts as a failure here too.
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) return fail(PQresultErrorMessage(r.get()));
    return true;
}

// After true the connection is in copy mode, and takes other statements only once endCopyIn has
// run.
bool PostgresLink::beginCopyIn(const std::string& sql) {
    if (!connected_) return fail("未连接");
    const Result r{PQexec(conn_, sql.c_str())};
    if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN)
        return fail(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
    return true;
}

bool PostgresLink::putCopyData(std::string_view part) {
    if (part.empty()) return true;
    // Parts may break anywhere, even inside a row. The length is passed as an int, which limits
    // the size of one part.
    if (PQputCopyData(conn_, part.data(), static_cast<int>(part.size())) == 1) return true;
    return fail(PQerrorMessage(conn_));
}

bool PostgresLink::endCopyIn(bool keep) {
    // A message instead of null makes the server fail the copy, so none of its rows are stored.
    // With `keep` false the result is therefore false even when giving up went as asked.
    if (PQputCopyEnd(conn_, keep ? nullptr : "zor: the copy was given up") != 1)
        return fail(PQerrorMessage(conn_));
    std::string error;
    if (!drainResults(conn_, PGRES_COMMAND_OK, error)) return fail(error);
    return keep || fail("the copy was given up");
}

bool PostgresLink::copyOut(const std::string& sql,
                           const std::function<bool(std::string_view)>& consume) {
    if (!connected_) return fail("未连接");
    {
        const Result r{PQexec(conn_, sql.c_str())};
        if (!r || PQresultStatus(r.get()) != PGRES_COPY_OUT)
            return fail(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
    }
    while (true) {
        char* buffer = nullptr;
        // Waits for one whole row and returns its length; libpq allocates the buffer, so `consume`
        // may use its view only during the call.
        const int n = PQgetCopyData(conn_, &buffer, 0);
        if (n == -1) break;  // the end: the copy's own result follows
        if (n < 0) return fail(PQerrorMessage(conn_));
        std::string_view line(buffer, static_cast<std::size_t>(n));
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        const bool more = consume(line);
        PQfreemem(buffer);
        if (!more) {
            // The rest is not wanted: the connection goes, and the server's
            // copy with it.
            connected_ = false;
            return fail("stopped");
        }
    }
    std::string error;
    // An error partway through the copy shows up only here, after earlier rows were consumed: they
    // count as complete only when this returns true.
    return drainResults(conn_, PGRES_COMMAND_OK, error) || fail(error);
}

}  // namespace zor
