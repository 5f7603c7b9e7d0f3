/*
 * Moves rows in and out of PostgreSQL with COPY, over a connection of its own beside the ODBC one.
 * copyNewRows either lets an early copy commit what it has sent or sends the rows itself in parts
 * between BEGIN and COMMIT; copyRowsOut reads a select's result line by line and passes the cells
 * to a callback. The outcome tells a caller whether COPY did not apply, did the work, was stopped
 * by the progress or failed.
 */
#include "data/store/copy_rows.h"

#include <optional>
#include <vector>

#include "data/store/copy_layout.h"
#include "data/store/copy_sender.h"
#include "data/store/early_copy.h"
#include "data/store/pending_writer.h"
#include "data/store/postgres_copy.h"
#include "data/store/transaction.h"
#include "data/text/date.h"

namespace zor {

namespace {

// Rows per part handed to libpq, and between two reports to the progress.
constexpr std::size_t kRowsPerPart = 2000;

// COPY runs on a second connection, which neither sees an open transaction's changes nor shares
// its commit or rollback, so none may be open. A desk file has no server to copy to.
bool copyPossible(const Transaction& trans) {
    return !trans.copySettings.empty() && !trans.inTransaction() && trans.isConnected() &&
           !trans.dialect().isDeskFile();
}

// New rows only, at least `fewest` of them: their indexes; empty otherwise.
std::vector<std::size_t> newRowsOnly(const RowBuffer& rows, std::size_t fewest) {
    std::vector<std::size_t> fresh;
    // COPY can only insert: a single deleted or changed row rules it out for the whole save. Rows
    // in other states, which need no writing, are passed over.
    if (rows.deletedCount() != 0) return {};
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        const RowState state = rows.state(r);
        if (state == RowState::Changed) return {};
        if (state == RowState::NewModified) fresh.push_back(r);
    }
    if (fresh.size() < fewest) return {};
    return fresh;
}

// Gives -1 when a character is no digit. The text must reach at least to at + count, which is not
// checked here.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// The server's ISO timestamp, "yyyy-MM-dd HH:mm:ss" with perhaps a fraction
// of a second, as the cell the ODBC read makes of it; nullopt for anything
// else (a year before 1 or after 9999, infinity), left to that read.
std::optional<std::string> cellOfTimestamp(std::string_view text) {
    // In "2024-01-31 15:45:00" the dashes stand at 4 and 7, the space at 10 and the colons at 13
    // and 16, 19 characters in all.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    if (text.size() > 19) {
        // A fraction is checked and then dropped: "15:45:00.25" gives the same cell as "15:45:00".
        // A dot with nothing after it is refused, and so is any other ending, such as " BC".
        if (text[19] != '.' || text.size() == 20) return std::nullopt;
        for (std::size_t i = 20; i < text.size(); ++i)
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    const Date d{digits(text, 0, 4),  digits(text, 5, 2),  digits(text, 8, 2),
                 digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2)};
    // Catches the -1 that digits() gives for a bad part, and the year 0.
    if (d.year < 1 || d.month < 0 || d.day < 0 || d.hour < 0 || d.minute < 0 || d.second < 0)
        return std::nullopt;
    return formatCellDate(d);
}

}  // namespace

CopyOutcome copyNewRows(const ViewDef& def, const RowBuffer& rows, Transaction& trans,
                        const PendingWrite& what, EarlyCopy* early) {
    if (what.deletionsOnly || !copyPossible(trans)) return CopyOutcome::NotTried;
    // Rows already sent cost nothing more to commit, however few.
    const std::vector<std::size_t> fresh = newRowsOnly(rows, early ? 1 : kRowsWorthACopy);
    const std::optional<CopyLayout> layout = CopyLayout::of(def, what, trans.dialect());
    if (fresh.empty() || !layout) return CopyOutcome::NotTried;
    if (early) {
        // Different does not end the save: the rows are sent afresh below if there are enough of
        // them, and otherwise COPY counts as not tried.
        switch (early->finish(rows, fresh)) {
            case EarlyCopy::Outcome::Committed:
                trans.setResult(true);
                return CopyOutcome::Done;
            case EarlyCopy::Outcome::Refused:
                return CopyOutcome::Failed;
            case EarlyCopy::Outcome::Different:
                if (fresh.size() < kRowsWorthACopy) return CopyOutcome::NotTried;
                break;
        }
    }

    // The rows count only once COMMIT has succeeded on this link; each earlier return leaves them
    // uncommitted.
    PostgresLink link(trans.copySettings, trans.dialect().sessionSettings().sql);
    if (!link.connected() || !link.command("BEGIN") || !link.beginCopyIn(layout->sql()))
        return CopyOutcome::Failed;
    std::vector<TextView> room;
    {
        // The sender uses the same link, so finish() comes before each endCopyIn() and the block
        // ends before the link's last commands.
        CopySender sender(link);
        for (std::size_t next = 0; next < fresh.size();) {
            // Asked before each part: 5000 rows are reported at 0, 2000 and 4000, and a last time
            // after the loop.
            if (what.progress && !what.progress->progress(next, fresh.size())) {
                sender.finish();
                link.endCopyIn(false);
                return CopyOutcome::Stopped;
            }
            std::string part;
            // This inner loop moves `next` on for the outer one, which has no step of its own.
            for (const std::size_t end = std::min(fresh.size(), next + kRowsPerPart); next < end;
                 ++next)
                if (!layout->appendRow(part, rows.cells(fresh[next], room))) {
                    sender.finish();
                    link.endCopyIn(false);
                    return CopyOutcome::Failed;
                }
            if (!sender.send(std::move(part))) return CopyOutcome::Failed;
        }
        if (!sender.finish()) return CopyOutcome::Failed;
    }
    // Every row given: the rest runs to its end whatever the answer.
    if (what.progress) what.progress->progress(fresh.size(), fresh.size());
    // The server may refuse rows as late as the end of the COPY, so its answer is awaited before
    // COMMIT.
    if (!link.endCopyIn(true) || !link.command("COMMIT")) return CopyOutcome::Failed;
    // The work went over the link, so the success has to be entered in `trans` by hand.
    trans.setResult(true);
    return CopyOutcome::Done;
}

// Rows reach the callback as they arrive, so some may have been handed over before a Failed or
// Stopped; a caller that then reads by another way must discard them first. `count` is left
// untouched when no connection was made.
CopyOutcome copyRowsOut(Transaction& trans, const std::string& select,
                        std::span<const ColumnType> types,
                        const std::function<void(std::span<const TextView>)>& row,
                        WorkProgress* progress, long& count) {
    if (!copyPossible(trans)) return CopyOutcome::NotTried;
    PostgresLink link(trans.copySettings, trans.dialect().sessionSettings().sql);
    if (!link.connected()) return CopyOutcome::Failed;
    count = 0;
    bool understood = true, stopped = false;
    std::string room;
    std::vector<TextView> cells;
    std::vector<std::string> dates(types.size());
    // Returning false from here ends the copy. A line that cannot be split, has the wrong number
    // of cells or holds an unusual timestamp makes the outcome Failed.
    const auto consume = [&](std::string_view line) {
        if (!splitCopyLine(line, room, cells) || cells.size() != types.size())
            return understood = false;
        for (std::size_t c = 0; c < types.size(); ++c) {
            if (types[c] != ColumnType::DateTime || !cells[c]) continue;
            auto cell = cellOfTimestamp(*cells[c]);
            if (!cell) return understood = false;
            // Kept in a string per column, because the cell is only a view and must last until the
            // callback returns.
            dates[c] = std::move(*cell);
            cells[c] = std::string_view(dates[c]);
        }
        row(cells);
        // Unlike in the ODBC read cell by cell, the row has already been delivered when the
        // progress is asked. The total is unknown, hence 0.
        if (++count % 1000 == 0 && progress && !progress->progress(std::size_t(count), 0)) {
            stopped = true;
            return false;
        }
        return true;
    };
    // COPY takes no parameters, so `select` must be complete, with its values written into it.
    if (link.copyOut("COPY (" + select + ") TO STDOUT", consume)) return CopyOutcome::Done;
    return stopped ? CopyOutcome::Stopped : CopyOutcome::Failed;
}

}  // namespace zor
