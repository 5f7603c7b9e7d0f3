/*
 * Reads an ODBC result and hands each row to a callback as views. fetchRowViews binds an array to
 * each column, so that one SQLFetch brings up to a thousand rows, and then walks through them; a
 * single text column without a usable size sends the whole result through cellByCell instead.
 * fetchRows wraps this for callers that want strings. The buffers are reused, so a callback must
 * copy what it wants to keep, and they live only as long as the call, so the statement is unbound
 * before it returns.
 */
#include "data/store/block_fetch.h"

#include <vector>

namespace zor::odbc {

namespace {

constexpr SQLULEN kRowsPerBlock = 1000;
// Columns wider than this (characters) are read cell by cell.
constexpr SQLULEN kWidestBoundColumn = 1000;

// Bytes a column's cell needs: its size in characters, four bytes each in
// UTF-8, and the terminator. 0 when the driver gives no usable size.
std::size_t boundBytes(SQLHSTMT stmt, SQLUSMALLINT column) {
    SQLCHAR name[256];
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!succeeded(SQLDescribeCol(stmt, column, name, sizeof name, &nameLength, &type, &size,
                                  &digits, &nullable)))
        return 0;
    // The limit also bounds the memory: 1000 characters make 4001 bytes a cell, about 4 MB for a
    // column's block of a thousand rows.
    if (size == 0 || size > kWidestBoundColumn) return 0;
    // A column of 20 characters gets 20 * 4 + 1 = 81 bytes.
    return static_cast<std::size_t>(size) * 4 + 1;
}

using RowViews = std::function<void(std::span<const TextView>)>;

// After each block of rows: whether the reader wants more.
bool goOn(WorkProgress* progress, std::size_t rows, std::string& error) {
    // Without a progress the reading goes on. A refusal puts kFetchStopped into `error`, by which
    // a caller can tell a stop from a fault.
    if (!progress || progress->progress(rows, 0)) return true;
    error = kFetchStopped;
    return false;
}

bool cellByCell(Statement& stmt, std::span<const bool> dates, const RowViews& row,
                std::string& error, WorkProgress* progress) {
    std::vector<Text> cells(dates.size());
    std::vector<TextView> views(dates.size());
    std::size_t rows = 0;
    while (stmt.fetch()) {
        // The count includes the row just fetched, but the report comes before that row is handed
        // on: a stop at 1000 means that 999 rows were delivered.
        if (++rows % kRowsPerBlock == 0 && !goOn(progress, rows, error)) return false;
        for (std::size_t c = 0; c < dates.size(); ++c) {
            const int column = static_cast<int>(c);
            if (!(dates[c] ? stmt.getDate(column, cells[c]) : stmt.getText(column, cells[c]))) {
                error = stmt.error();
                return false;
            }
            views[c] = cells[c] ? TextView(*cells[c]) : std::nullopt;
        }
        row(views);
    }
    // fetch() gives false both at the end and on a fault; an empty error text means the end.
    error = stmt.error();
    return error.empty();
}

// The bound arrays of one column.
struct ColumnBlock {
    // Stays 0 for a date column, which fills `dates` instead of `text`.
    std::size_t bytes = 0;  // per text cell
    std::vector<char> text;
    std::vector<SQL_TIMESTAMP_STRUCT> dates;
    std::vector<SQLLEN> indicators;
    // One per column, so that two dates in the same row do not overwrite each other while the
    // callback looks at them.
    std::string formatted;  // the current row's date, as text
};

}  // namespace

bool fetchRowViews(Statement& stmt, std::span<const bool> dates, const RowViews& row,
                   std::string& error, WorkProgress* progress) {
    const SQLHSTMT h = stmt.handle();
    // Sized once and not resized later, because the driver keeps the addresses of the arrays and
    // of their indicators.
    std::vector<ColumnBlock> blocks(dates.size());
    for (std::size_t c = 0; c < dates.size(); ++c) {
        if (dates[c]) continue;
        // ODBC counts columns from 1, `dates` from 0.
        blocks[c].bytes = boundBytes(h, static_cast<SQLUSMALLINT>(c + 1));
        // This choice falls before any attribute is set, so the statement still fetches one row a
        // call, as cellByCell needs.
        if (blocks[c].bytes == 0) return cellByCell(stmt, dates, row, error, progress);
    }
    SQLULEN fetched = 0;
    const auto attr = [&](SQLINTEGER which, SQLPOINTER value) {
        return succeeded(SQLSetStmtAttr(h, which, value, 0));
    };
    // The driver writes the number of rows in each block to `fetched`; 2500 rows arrive as 1000,
    // 1000 and 500.
    bool ok = attr(SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN)) &&
              attr(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kRowsPerBlock)) &&
              attr(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
    for (std::size_t c = 0; ok && c < dates.size(); ++c) {
        ColumnBlock& b = blocks[c];
        b.indicators.assign(kRowsPerBlock, 0);
        const auto column = static_cast<SQLUSMALLINT>(c + 1);
        if (dates[c]) {
            b.dates.assign(kRowsPerBlock, SQL_TIMESTAMP_STRUCT{});
            ok = succeeded(SQLBindCol(h, column, SQL_C_TYPE_TIMESTAMP, b.dates.data(),
                                      sizeof(SQL_TIMESTAMP_STRUCT), b.indicators.data()));
        } else {
            // Cells lie end to end: the text of row r starts at r * bytes.
            b.text.assign(kRowsPerBlock * b.bytes, '\0');
            ok = succeeded(SQLBindCol(h, column, SQL_C_CHAR, b.text.data(),
                                      static_cast<SQLLEN>(b.bytes), b.indicators.data()));
        }
    }
    std::vector<TextView> cells(dates.size());
    std::size_t rows = 0;
    while (ok) {
        const SQLRETURN rc = SQLFetch(h);
        if (rc == SQL_NO_DATA) break;
        if (!succeeded(rc)) {
            error = diagnostics(SQL_HANDLE_STMT, h);
            ok = false;
            break;
        }
        for (SQLULEN r = 0; ok && r < fetched; ++r) {
            for (std::size_t c = 0; c < dates.size(); ++c) {
                ColumnBlock& b = blocks[c];
                const SQLLEN indicator = b.indicators[r];
                if (indicator == SQL_NULL_DATA) {
                    cells[c].reset();
                } else if (dates[c]) {
                    const SQL_TIMESTAMP_STRUCT& t = b.dates[r];
                    b.formatted =
                        formatCellDate({t.year, t.month, t.day, t.hour, t.minute, t.second});
                    cells[c] = std::string_view(b.formatted);
                } else if (indicator < 0 || static_cast<std::size_t>(indicator) >= b.bytes) {
                    error = "数据库返回的值超出了列的长度";
                    ok = false;
                    break;
                } else {
                    cells[c].emplace(&b.text[r * b.bytes], static_cast<std::size_t>(indicator));
                }
            }
            if (ok) row(cells);
        }
        rows += fetched;
        if (ok) ok = goOn(progress, rows, error);
    }
    // A failed attribute or binding has left no text yet. It must be read now, since the next call
    // on the handle clears its diagnostics.
    if (!ok && error.empty()) error = diagnostics(SQL_HANDLE_STMT, h);
    // The statement reads one row a call again afterwards.
    SQLFreeStmt(h, SQL_UNBIND);
    attr(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{1}));
    // `fetched` is a local variable, so the driver must forget its address before this function
    // returns.
    attr(SQL_ATTR_ROWS_FETCHED_PTR, nullptr);
    return ok;
}

// Gives no progress, so this form cannot be stopped midway. The strings are reused from row to
// row, and a callback that keeps them must copy them.
bool fetchRows(Statement& stmt, std::span<const bool> dates,
               const std::function<void(std::span<const Text>)>& row, std::string& error) {
    std::vector<Text> cells(dates.size());
    return fetchRowViews(
        stmt, dates,
        [&](std::span<const TextView> views) {
            for (std::size_t c = 0; c < views.size(); ++c) {
                if (!views[c])
                    cells[c].reset();
                else if (cells[c])
                    cells[c]->assign(*views[c]);  // keeps the text's buffer
                else
                    cells[c].emplace(*views[c]);
            }
            row(cells);
        },
        error);
}

}  // namespace zor::odbc
