/*
 * Sends a table's rows to the server by COPY on a background thread, ahead of the save that wants
 * them, and leaves the transaction open. run() keeps a count, length and checksum of what it sent;
 * finish() rebuilds the lines from the rows to be saved and commits only if they agree. Otherwise
 * the copy is given up, and the outcome tells differing data from a refusal by the server.
 */
#include "data/store/early_copy.h"

#include <isa-l/crc64.h>

#include <vector>

#include "data/store/copy_sender.h"
#include "data/store/transaction.h"

namespace zor {

namespace {
// Bytes of lines handed to libpq at a time.
constexpr std::size_t kPartBytes = 256 * 1024;
}  // namespace

// The checksum goes on from its last value, so it depends on the bytes alone, not on where the
// parts were cut.
void EarlyCopy::Sent::add(std::string_view part) {
    crc = crc64_ecma_refl(crc, reinterpret_cast<const unsigned char*>(part.data()), part.size());
    bytes += part.size();
}

EarlyCopy::EarlyCopy(Transaction& trans, const ViewDef& def, const PendingWrite& what, Reader read)
    : def_(def), layout_(CopyLayout::of(def, what, trans.dialect())) {
    // Without a thread, finish() answers Different at once.
    if (trans.copySettings.empty() || trans.dialect().isDeskFile() || !layout_) return;
    thread_ = std::thread([this, settings = trans.copySettings,
                           session = trans.dialect().sessionSettings().sql,
                           read = std::move(read)] { run(settings, session, read); });
}

EarlyCopy::~EarlyCopy() { giveUp(); }

void EarlyCopy::giveUp() {
    // Looked at as each row arrives, so the join lasts until the reader's next row or its end.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    link_.reset();  // (the server rolls back what it was sent)
}

void EarlyCopy::run(const CopySettings& settings, const std::string& session, const Reader& read) {
    auto link = std::make_unique<PostgresLink>(settings, session);
    if (!link->connected() || !link->command("BEGIN") || !link->beginCopyIn(layout_->sql())) return;
    std::vector<TextView> cells(def_.columns.size());
    std::string part;
    bool ok = true;
    CopySender sender(*link);
    const bool whole = read([&](std::span<const TextView> fields) {
        if (stop_) return ok = false;
        // The table's columns into the view's.
        for (std::size_t p = 0; p < cells.size(); ++p) {
            // A view column on table column 3 takes fields[3], or null when the row has only three
            // fields.
            const auto c = static_cast<std::size_t>(def_.columns[p].column);
            cells[p] = c < fields.size() ? fields[c] : TextView();
        }
        if (!layout_->appendRow(part, cells)) return ok = false;
        ++sent_.rows;
        if (part.size() >= kPartBytes) {
            sent_.add(part);
            if (!sender.send(std::move(part))) return ok = false;
            part.clear();
        }
        return true;
    });
    sent_.add(part);
    const bool lastSent = ok && sender.send(std::move(part));
    // finish() stands first so that it runs even after a failure: the sending thread must end
    // before the link is handed on.
    sentWhole_ = sender.finish() && whole && lastSent;
    link_ = std::move(link);
}

EarlyCopy::Outcome EarlyCopy::finish(const RowBuffer& rows, std::span<const std::size_t> fresh) {
    if (!thread_.joinable()) return Outcome::Different;
    thread_.join();
    if (!sentWhole_ || sent_.rows != fresh.size()) {
        link_.reset();  // (its transaction ends: the keys it holds are free)
        return Outcome::Different;
    }
    // The lines the save would send, compared by their length and CRC-64.
    Sent wanted;
    std::string part;
    std::vector<TextView> room;
    for (const std::size_t r : fresh) {
        if (!layout_->appendRow(part, rows.cells(r, room))) {
            link_.reset();
            return Outcome::Different;
        }
        if (part.size() >= kPartBytes) {
            wanted.add(part);
            part.clear();
        }
    }
    wanted.add(part);
    wanted.rows = fresh.size();
    // Given up before anything else is written: its rows hold their keys
    // until its transaction ends.
    const bool same = wanted == sent_;
    // If either command fails, same is still true, and the outcome is Refused.
    const bool committed = same && link_->endCopyIn(true) && link_->command("COMMIT");
    if (!same) link_->endCopyIn(false);
    link_.reset();
    if (committed) return Outcome::Committed;
    return same ? Outcome::Refused : Outcome::Different;
}

}  // namespace zor
