#include "data/rows/row_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace zor {

// ---- PackedRow: a uint32 byte count, then per cell a varint of (length + 1),
// 0 meaning null, then the bytes.

namespace {
constexpr std::size_t kSizeBytes = sizeof(std::uint32_t);

std::size_t varintSize(std::size_t v) {
    std::size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}
char* putVarint(char* out, std::size_t v) {
    while (v >= 0x80) {
        *out++ = static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<char>(v);
    return out;
}
std::size_t getVarint(const char* in, std::size_t& pos) {
    std::size_t v = 0;
    int shift = 0;
    while (true) {
        const auto b = static_cast<unsigned char>(in[pos++]);
        v |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
        shift += 7;
    }
}
std::size_t cellSize(TextView v) { return v ? varintSize(v->size() + 1) + v->size() : 1; }
char* putCell(char* out, TextView v) {
    if (!v) {
        *out++ = '\0';
        return out;
    }
    out = putVarint(out, v->size() + 1);
    if (!v->empty()) std::memcpy(out, v->data(), v->size());
    return out + v->size();
}
TextView viewOf(const Text& t) { return t ? TextView(*t) : std::nullopt; }

// A fresh allocation holding `size` bytes of cells, its count written.
std::unique_ptr<char[]> allocateCells(std::size_t size) {
    std::unique_ptr<char[]> data(new char[kSizeBytes + size]);
    const auto n = static_cast<std::uint32_t>(size);
    std::memcpy(data.get(), &n, kSizeBytes);
    return data;
}

template <typename Cells, typename View>
std::unique_ptr<char[]> packCells(const Cells& cells, View view) {
    std::size_t size = 0;
    for (const auto& c : cells) size += cellSize(view(c));
    std::unique_ptr<char[]> data = allocateCells(size);
    char* out = data.get() + kSizeBytes;
    for (const auto& c : cells) out = putCell(out, view(c));
    return data;
}
}  // namespace

PackedRow::PackedRow(int columns) : data_(allocateCells(static_cast<std::size_t>(columns))) {
    std::memset(data_.get() + kSizeBytes, 0, static_cast<std::size_t>(columns));
}

PackedRow::PackedRow(std::span<const Text> cells) : data_(packCells(cells, viewOf)) {}

PackedRow::PackedRow(std::span<const TextView> cells)
    : data_(packCells(cells, [](TextView v) { return v; })) {}

PackedRow::PackedRow(const PackedRow& other) {
    if (other.data_) assign(other.bytes());
}

PackedRow& PackedRow::operator=(const PackedRow& other) {
    if (this == &other) return *this;
    if (other.data_)
        assign(other.bytes());
    else
        data_.reset();
    return *this;
}

std::string_view PackedRow::bytes() const {
    if (!data_) return {};
    std::uint32_t n = 0;
    std::memcpy(&n, data_.get(), kSizeBytes);
    return {data_.get() + kSizeBytes, n};
}

void PackedRow::assign(std::string_view cells) {
    std::unique_ptr<char[]> data = allocateCells(cells.size());
    if (!cells.empty()) std::memcpy(data.get() + kSizeBytes, cells.data(), cells.size());
    data_ = std::move(data);
}

TextView PackedRow::get(int column) const {
    const std::string_view b = bytes();
    std::size_t pos = 0;
    for (int i = 0; i < column; ++i) {
        const std::size_t n = getVarint(b.data(), pos);
        if (n) pos += n - 1;
    }
    const std::size_t n = getVarint(b.data(), pos);
    if (!n) return std::nullopt;
    return b.substr(pos, n - 1);
}

void PackedRow::set(int column, TextView value) {
    const std::string_view b = bytes();
    std::size_t pos = 0;
    for (int i = 0; i < column; ++i) {
        const std::size_t n = getVarint(b.data(), pos);
        if (n) pos += n - 1;
    }
    std::size_t end = pos;
    const std::size_t n = getVarint(b.data(), end);
    if (n) end += n - 1;
    const std::size_t size = pos + cellSize(value) + (b.size() - end);
    std::unique_ptr<char[]> data = allocateCells(size);
    char* out = data.get() + kSizeBytes;
    std::memcpy(out, b.data(), pos);
    out = putCell(out + pos, value);
    std::memcpy(out, b.data() + end, b.size() - end);
    data_ = std::move(data);
}

int PackedRow::columnCount() const {
    const std::string_view b = bytes();
    int count = 0;
    for (std::size_t pos = 0; pos < b.size(); ++count) {
        const std::size_t n = getVarint(b.data(), pos);
        if (n) pos += n - 1;
    }
    return count;
}

std::vector<Text> PackedRow::unpack() const {
    const std::string_view b = bytes();
    std::vector<Text> out;
    for (std::size_t pos = 0; pos < b.size();) {
        const std::size_t n = getVarint(b.data(), pos);
        if (!n) {
            out.emplace_back();
        } else {
            out.emplace_back(b.substr(pos, n - 1));
            pos += n - 1;
        }
    }
    return out;
}

void PackedRow::views(std::span<TextView> out) const {
    const std::string_view b = bytes();
    std::size_t pos = 0;
    for (TextView& cell : out) {
        if (pos >= b.size()) {
            cell.reset();
            continue;
        }
        const std::size_t n = getVarint(b.data(), pos);
        if (!n) {
            cell.reset();
        } else {
            cell = b.substr(pos, n - 1);
            pos += n - 1;
        }
    }
}

// ---- RowBuffer

void RowBuffer::Row::keepOriginal() {
    if (!notes) notes = std::make_unique<RowNotes>();
    notes->original = values;
}

void RowBuffer::Row::dropOriginal() {
    if (!notes) return;
    notes->original = PackedRow();
    if (notes->reason.empty()) notes.reset();
}

void RowBuffer::Row::setReason(std::string reason) {
    if (reason.empty() && !(notes && notes->original.allocated())) {
        notes.reset();
        return;
    }
    if (!notes) notes = std::make_unique<RowNotes>();
    notes->reason = std::move(reason);
}

RowBuffer::RowBuffer(int columnCount) : columns_(columnCount) {}

template <typename F>
void RowBuffer::notify(F f) {
    if (batchDepth_) {
        batchTouched_ = true;
        return;
    }
    for (auto* o : observers_) f(*o);
}

void RowBuffer::notifyCell(std::size_t row, int column) {
    notify([&](RowBufferObserver& o) { o.cellChanged(row, column); });
}

TextView RowBuffer::get(std::size_t row, int column) const { return rows_[row].values.get(column); }

void RowBuffer::set(std::size_t row, int column, TextView value) {
    Row& r = rows_[row];
    if (r.values.get(column) == value) {
        // Giving a new row a value, even the one it holds, marks it as given values.
        if (r.state == RowState::New) {
            r.state = RowState::NewModified;
            notifyCell(row, -1);
        }
        return;
    }
    if (r.state == RowState::Unchanged) {
        r.keepOriginal();
        r.state = RowState::Changed;
    } else if (r.state == RowState::New) {
        r.state = RowState::NewModified;
    }
    r.values.set(column, value);
    notifyCell(row, column);
}

TextView RowBuffer::original(std::size_t row, int column) const {
    return rows_[row].fetchedValues().get(column);
}

std::vector<Text> RowBuffer::rowValues(std::size_t row) const { return rows_[row].values.unpack(); }

const std::string& RowBuffer::reason(std::size_t row) const {
    static const std::string kNone;
    const std::string* r = rows_[row].reason();
    return r ? *r : kNone;
}

void RowBuffer::setReason(std::size_t row, std::string reason) {
    rows_[row].setReason(std::move(reason));
    notifyCell(row, -1);
}

void RowBuffer::setSourceLine(std::size_t row, int line) {
    rows_[row].sourceLine = line;
    notifyCell(row, -1);
}

std::size_t RowBuffer::insertRow(std::size_t before) {
    const std::size_t at = std::min(before, rows_.size());
    notify([&](RowBufferObserver& o) { o.aboutToInsertRows(at, 1); });
    Row r;
    r.values = PackedRow(columns_);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(r));
    notify([&](RowBufferObserver& o) { o.rowsInserted(); });
    return at;
}

void RowBuffer::appendRows(std::vector<std::vector<Text>> rows, std::span<const int> sourceLines) {
    if (rows.empty()) return;
    const std::size_t first = rows_.size();
    notify([&](RowBufferObserver& o) { o.aboutToInsertRows(first, rows.size()); });
    rows_.reserve(first + rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& cells = rows[i];
        cells.resize(static_cast<std::size_t>(columns_));
        Row r;
        r.values = PackedRow(cells);
        r.state = RowState::NewModified;
        if (i < sourceLines.size()) r.sourceLine = sourceLines[i];
        rows_.push_back(std::move(r));
        std::vector<Text>().swap(cells);  // the unpacked copy goes as the packed one comes
    }
    notify([&](RowBufferObserver& o) { o.rowsInserted(); });
}

void RowBuffer::appendRow(std::span<const TextView> cells, int sourceLine) {
    const std::size_t first = rows_.size();
    notify([&](RowBufferObserver& o) { o.aboutToInsertRows(first, 1); });
    const auto columns = static_cast<std::size_t>(columns_);
    Row r;
    if (cells.size() >= columns) {
        r.values = PackedRow(cells.first(columns));
    } else {
        std::vector<TextView> padded(cells.begin(), cells.end());
        padded.resize(columns);
        r.values = PackedRow(std::span<const TextView>(padded));
    }
    r.state = RowState::NewModified;
    r.sourceLine = sourceLine;
    rows_.push_back(std::move(r));
    notify([&](RowBufferObserver& o) { o.rowsInserted(); });
}

void RowBuffer::deleteRow(std::size_t row) {
    if (row >= rows_.size()) return;
    const std::size_t one[] = {row};
    deleteRows(one);
}

void RowBuffer::deleteRows(std::span<const std::size_t> rows) {
    if (rows.empty()) return;
    const bool single = rows.size() == 1;
    if (single)
        notify([&](RowBufferObserver& o) { o.aboutToRemoveRows(rows[0], 1); });
    else
        notify([](RowBufferObserver& o) { o.aboutToReset(); });
    // Room for the fetched ones in one step: a vector doubling its way to a
    // million rows holds one and a half of them while it moves. (Never less
    // than doubling, so that rows deleted one by one cost no copy each.)
    std::size_t fetched = 0;
    for (std::size_t i : rows) fetched += i < rows_.size() && isFetched(rows_[i].state);
    if (deleted_.size() + fetched > deleted_.capacity())
        deleted_.reserve(std::max(deleted_.size() + fetched, 2 * deleted_.capacity()));
    std::size_t next = 0, out = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (next < rows.size() && rows[next] == i) {
            ++next;
            if (isFetched(rows_[i].state)) deleted_.push_back(std::move(rows_[i]));
            continue;
        }
        if (out != i) rows_[out] = std::move(rows_[i]);
        ++out;
    }
    rows_.resize(out);
    if (single)
        notify([](RowBufferObserver& o) { o.rowsRemoved(); });
    else
        notify([](RowBufferObserver& o) { o.resetDone(); });
}

void RowBuffer::deleteAllRows() {
    if (rows_.size() <= 1 || !deleted_.empty()) {
        std::vector<std::size_t> all(rows_.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        deleteRows(all);
        return;
    }
    notify([](RowBufferObserver& o) { o.aboutToReset(); });
    // The rows themselves become the pending deletions, in their order.
    deleted_.swap(rows_);
    std::erase_if(deleted_, [](const Row& r) { return !isFetched(r.state); });
    notify([](RowBufferObserver& o) { o.resetDone(); });
}

void RowBuffer::copyRowsTo(std::span<const std::size_t> rows, RowBuffer& target,
                           std::size_t before) const {
    assert(&target != this);
    if (rows.empty()) return;
    const std::size_t at = std::min(before, target.rows_.size());
    target.notify([&](RowBufferObserver& o) { o.aboutToInsertRows(at, rows.size()); });
    std::vector<Row> copies;
    copies.reserve(rows.size());
    for (std::size_t i : rows) {
        const Row& src = rows_[i];
        Row r;
        r.values = src.values;
        r.state = RowState::NewModified;
        r.sourceLine = src.sourceLine;
        if (const std::string* reason = src.reason()) r.setReason(*reason);
        copies.push_back(std::move(r));
    }
    target.rows_.insert(target.rows_.begin() + static_cast<std::ptrdiff_t>(at),
                        std::make_move_iterator(copies.begin()),
                        std::make_move_iterator(copies.end()));
    target.notify([](RowBufferObserver& o) { o.rowsInserted(); });
}

void RowBuffer::appendRowsFrom(RowBuffer& source) {
    assert(&source != this);
    if (source.rows_.empty()) return;
    const std::size_t first = rows_.size();
    notify([&](RowBufferObserver& o) { o.aboutToInsertRows(first, source.rows_.size()); });
    source.notify([](RowBufferObserver& o) { o.aboutToReset(); });
    rows_.reserve(first + source.rows_.size());
    for (Row& r : source.rows_) {
        r.dropOriginal();
        r.state = RowState::NewModified;
        rows_.push_back(std::move(r));
    }
    source.rows_.clear();
    source.rows_.shrink_to_fit();
    source.notify([](RowBufferObserver& o) { o.resetDone(); });
    notify([&](RowBufferObserver& o) { o.rowsInserted(); });
}

void RowBuffer::reset() {
    notify([](RowBufferObserver& o) { o.aboutToReset(); });
    rows_.clear();
    forgetDeletions();
    notify([](RowBufferObserver& o) { o.resetDone(); });
}

void RowBuffer::replaceWithFetched(std::vector<PackedRow> rows) {
    notify([](RowBufferObserver& o) { o.aboutToReset(); });
    rows_.clear();
    forgetDeletions();
    rows_.reserve(rows.size());
    for (auto& values : rows) {
        Row r;
        r.values = std::move(values);
        r.state = RowState::Unchanged;
        rows_.push_back(std::move(r));
    }
    notify([](RowBufferObserver& o) { o.resetDone(); });
}

TextView RowBuffer::deletedOriginal(std::size_t index, int column) const {
    return deleted_[index].fetchedValues().get(column);
}

void RowBuffer::acceptUpdate() {
    for (auto& r : rows_) {
        // A new row that was never given a value was not written: it stays new.
        if (r.state == RowState::New) continue;
        r.dropOriginal();
        r.state = RowState::Unchanged;
    }
    forgetDeletions();
    for (std::size_t i = 0; i < rows_.size(); ++i) notifyCell(i, -1);
}

void RowBuffer::acceptDeletions() { forgetDeletions(); }

// With their room: after "全部删除" it is as large as the list was.
void RowBuffer::forgetDeletions() { std::vector<Row>().swap(deleted_); }

bool RowBuffer::hasPendingChanges() const {
    if (!deleted_.empty()) return true;
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& r) {
        return r.state == RowState::Changed || r.state == RowState::NewModified;
    });
}

void RowBuffer::sort(std::span<const SortKey> keys) {
    if (keys.empty()) return;
    notify([](RowBufferObserver& o) { o.aboutToReset(); });
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        for (const auto& k : keys) {
            const TextView x = a.values.get(k.column);
            const TextView y = b.values.get(k.column);
            if (x == y) continue;
            const bool less = !x || (y && *x < *y);
            return k.ascending ? less : !less;
        }
        return false;
    });
    notify([](RowBufferObserver& o) { o.resetDone(); });
}

std::vector<SortKey> RowBuffer::parseSort(std::string_view text,
                                          std::span<const std::string_view> names) {
    std::vector<SortKey> keys;
    while (!text.empty()) {
        const auto comma = text.find(',');
        std::string_view part = trimSpaces(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (part.empty()) continue;
        bool ascending = true;
        const auto space = part.rfind(' ');
        if (space != std::string_view::npos) {
            const auto dir = part.substr(space + 1);
            if (dir == "A" || dir == "a" || dir == "D" || dir == "d") {
                ascending = dir == "A" || dir == "a";
                part = trimSpaces(part.substr(0, space));
            }
        }
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == part) keys.push_back({static_cast<int>(i), ascending});
    }
    return keys;
}

void RowBuffer::beginBatch() { ++batchDepth_; }

void RowBuffer::endBatch() {
    if (--batchDepth_ > 0 || !batchTouched_) return;
    batchTouched_ = false;
    for (auto* o : observers_) o->aboutToReset();
    for (auto* o : observers_) o->resetDone();
}

void RowBuffer::addObserver(RowBufferObserver* o) { observers_.push_back(o); }

void RowBuffer::removeObserver(RowBufferObserver* o) { std::erase(observers_, o); }

}  // namespace zor
