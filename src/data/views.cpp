#include "data/views.h"

#include <array>

#include "data/odbc.h"
#include "data/transaction.h"

namespace zor {

namespace {
std::string quoted(std::string_view name) {
    std::string q = "\"";
    q.append(name).append("\"");
    return q;
}

// "表1"."身份证号"
std::string qualified(const Table& t, int column) {
    return quoted(t.name) + "." + quoted(t.columns[std::size_t(column)].name);
}

std::string selectList(const Table& t) {
    std::string out;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        if (i) out.append(", ");
        out.append(qualified(t, int(i)));
    }
    return out;
}

// Ascending with nulls first (as the row buffer sorts), ending on the key so
// that rows with equal sort values come back in the same order from any store.
std::string orderBy(const Table& t, std::initializer_list<int> columns) {
    std::string out = " ORDER BY ";
    bool first = true;
    for (int c : columns) {
        if (!first) out.append(", ");
        first = false;
        out.append(qualified(t, c)).append(" ASC NULLS FIRST");
    }
    return out;
}

std::string studentSelect() {
    return "SELECT " + selectList(studentTable()) + " FROM " + quoted(studentTable().name);
}

// Headers and widths of the student list; the other student views reuse the widths.
constexpr std::array<int, col::kStudentCount> kListWidths{503, 366, 238, 210, 571, 498,
                                                          352, 315, 603, 517, 247, 818};

std::string_view columnName(int c) { return studentTable().columns[std::size_t(c)].name; }

ViewDef makeD1() {
    const Table& t = studentTable();
    ViewDef d{"d_1", &t, Presentation::Grid, {}, {}, 0, {}};
    for (int c = 0; c < col::kStudentCount; ++c) {
        ViewColumn v{c,
                     columnName(c),
                     kListWidths[std::size_t(c)],
                     EditStyle::Text,
                     "[general]",
                     "",
                     "",
                     kWindowText,
                     0};
        switch (c) {
            case col::kXingbie:
            case col::kHukou:
            case col::kDibao:
            case col::kJiaofei:
                v.edit = EditStyle::CodeList;
                break;
            case col::kChusheng:
                v.edit = EditStyle::Date;
                v.format = "[shortdate] ";
                v.mask = "yyyy-mm-dd";
                break;
            case col::kRuxue:
            case col::kBiye:
                v.edit = EditStyle::Mask;
                v.format = "[General]";
                v.mask = "######";
                break;
            default:
                break;
        }
        d.columns.push_back(v);
    }
    d.select =
        studentSelect() + orderBy(t, {col::kXi, col::kNianji, col::kXingming, col::kShenfenzheng});
    return d;
}

ViewDef makeD2() {
    const Table& t = studentTable();
    ViewDef d{"d_2", &t, Presentation::Grid, {}, {}, 4, {}};
    for (int c = 0; c < col::kStudentCount; ++c) {
        ViewColumn v{c,
                     columnName(c),
                     kListWidths[std::size_t(c)],
                     EditStyle::Text,
                     "[general]",
                     "",
                     "",
                     kWindowText,
                     10 * (c + 1)};
        if (c == col::kChusheng) v.format = "[shortdate] [time]";
        if (c == col::kRuxue || c == col::kBiye) {
            v.edit = EditStyle::Mask;
            v.mask = "######";
        }
        d.columns.push_back(v);
    }
    // One argument per column; an empty text matches an empty text only, never null.
    d.select = studentSelect() + " WHERE (" + qualified(t, col::kXi) + " = ?) OR (" +
               qualified(t, col::kNianji) + " = ?) OR (" + qualified(t, col::kXingming) +
               " = ?) OR (" + qualified(t, col::kShenfenzheng) + " = ?)" +
               orderBy(t, {col::kXingming, col::kShenfenzheng});
    return d;
}

ViewDef makeD3() {
    const Table& t = studentTable();
    struct Field {
        std::string_view label;
        EditStyle edit;
        std::string_view format;
        std::string_view mask;
        std::uint32_t colour;
    };
    const std::array<Field, col::kStudentCount> fields{{
        {"系:", EditStyle::DropDownView, "[general]", "", kNavy},
        {"年级:", EditStyle::Text, "[general]", "", kNavy},
        {"姓名:", EditStyle::Text, "[general]", "", kNavy},
        {"性别:", EditStyle::CodeList, "[general]", "", kWindowText},
        {"身份证号:", EditStyle::Text, "[general]", "", kNavy},
        {"出生日期:", EditStyle::Date, "[shortdate]", "yyyy-mm-dd", kNavy},
        {"入学年月:", EditStyle::Mask, "[General]", "######", kWindowText},
        {"毕业年月:", EditStyle::Mask, "[General]", "######", kNavy},
        {"家庭住址:", EditStyle::Text, "[general]", "", kNavy},
        {"户口所在地:", EditStyle::CodeList, "[general]", "", kNavy},
        {"低保标志:", EditStyle::CodeList, "[general]", "", kNavy},
        {"缴费年限:", EditStyle::CodeList, "[general]", "", kNavy},
    }};
    ViewDef d{"d_3", &t, Presentation::Form, {}, {}, 0, {}};
    for (int c = 0; c < col::kStudentCount; ++c) {
        const Field& f = fields[std::size_t(c)];
        d.columns.push_back({c, columnName(c), kListWidths[std::size_t(c)], f.edit, f.format,
                             f.mask, f.label, f.colour, 10 * (c + 1)});
    }
    d.select =
        studentSelect() + orderBy(t, {col::kXi, col::kNianji, col::kXingming, col::kShenfenzheng});
    // 缴费年限 is stored by the save command's own statement, never by the form.
    for (int c = col::kXi; c <= col::kDibao; ++c) d.updateColumns.push_back(c);
    return d;
}

std::string departmentSelect() {
    const Table& t = departmentTable();
    return "SELECT " + selectList(t) + " FROM " + quoted(t.name);
}

ViewDef makeD4() {
    const Table& t = departmentTable();
    ViewDef d{"d_4", &t, Presentation::Grid, {}, departmentSelect(), 0, {}};
    d.columns.push_back({0, "系", 832, EditStyle::Text, "[general]", "", "", kWindowText, 10});
    return d;
}

ViewDef makeD5() {
    const Table& t = departmentTable();
    ViewDef d{"d_5", &t, Presentation::Form, {}, departmentSelect(), 0, {0}};
    d.columns.push_back({0, "系", 832, EditStyle::Text, "[general]", "", "系:", kWindowText, 10});
    return d;
}
}  // namespace

const ViewColumn* ViewDef::find(std::string_view columnName) const {
    for (const auto& c : columns)
        if (table->columns[std::size_t(c.column)].name == columnName) return &c;
    return nullptr;
}

const ViewDef& viewD1() {
    static const ViewDef d = makeD1();
    return d;
}
const ViewDef& viewD2() {
    static const ViewDef d = makeD2();
    return d;
}
const ViewDef& viewD3() {
    static const ViewDef d = makeD3();
    return d;
}
const ViewDef& viewD4() {
    static const ViewDef d = makeD4();
    return d;
}
const ViewDef& viewD5() {
    static const ViewDef d = makeD5();
    return d;
}

DataView::DataView(const ViewDef& def)
    : def_(&def), rows_(std::make_shared<RowBuffer>(int(def.columns.size()))) {}

int DataView::columnPosition(std::string_view columnName) const {
    const ViewColumn* c = def_->find(columnName);
    return c ? int(c - def_->columns.data()) : -1;
}

TextView DataView::item(std::size_t row, std::string_view columnName) const {
    const int pos = columnPosition(columnName);
    if (pos < 0 || row >= rows_->rowCount()) return std::nullopt;
    return rows_->get(row, pos);
}

bool DataView::setItem(std::size_t row, std::string_view columnName, TextView value) {
    const int pos = columnPosition(columnName);
    if (pos < 0 || row >= rows_->rowCount()) return false;
    rows_->set(row, pos, value);
    return true;
}

long DataView::retrieve(std::span<const std::string> arguments) {
    std::vector<PackedRow> fetched;
    const long n = fetch(arguments, fetched);
    if (n < 0)
        rows_->reset();
    else
        rows_->replaceWithFetched(std::move(fetched));
    return n;
}

long DataView::fetch(std::span<const std::string> arguments, std::vector<PackedRow>& fetched) {
    if (!trans_) return -1;
    std::vector<SqlParam> params(std::size_t(def_->argumentCount));
    for (std::size_t i = 0; i < params.size() && i < arguments.size(); ++i)
        params[i].value = arguments[i];
    std::vector<ColumnType> types;
    for (const auto& c : def_->columns)
        types.push_back(def_->table->columns[std::size_t(c.column)].type);

    // One read transaction, ended right after: an open read would block
    // another process's commit.
    const bool own = !trans_->inTransaction();
    if (own && !trans_->begin()) return -1;
    const long n = trans_->query(def_->select, params, types, fetched);
    if (own) {
        const long code = trans_->SQLCode;
        const std::string error = trans_->SQLErrText;
        if (n < 0 || !trans_->commit()) trans_->rollback();
        if (n < 0) {
            trans_->SQLCode = code;
            trans_->SQLErrText = error;
        }
    }
    return n < 0 ? -1 : n;
}

namespace {
// Writes a view's pending rows with statements prepared once each.
class PendingWriter {
  public:
    PendingWriter(const ViewDef& def, const RowBuffer& rows, odbc::Connection& conn)
        : def_(def), rows_(rows), conn_(conn) {
        for (std::size_t i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].column == def.table->keyColumn) keyPos_ = int(i);
        for (int tableColumn : def.updateColumns)
            for (std::size_t i = 0; i < def.columns.size(); ++i)
                if (def.columns[i].column == tableColumn) writePos_.push_back(int(i));
    }

    bool run(bool deletionsOnly) {
        if (keyPos_ < 0) return fail("视图没有主键列");
        return deletions() && (deletionsOnly || (inserts() && updates()));
    }
    const std::string& error() const { return error_; }

  private:
    bool isDate(int pos) const {
        const int c = def_.columns[std::size_t(pos)].column;
        return def_.table->columns[std::size_t(c)].type == ColumnType::DateTime;
    }
    std::string column(int pos) const {
        return quoted(def_.table->columns[std::size_t(def_.columns[std::size_t(pos)].column)].name);
    }
    std::string table() const { return quoted(def_.table->name); }
    bool fail(std::string text) {
        error_ = std::move(text);
        return false;
    }
    bool prepare(odbc::Statement& s, const std::string& sql) {
        return s.prepare(sql) || fail(s.error());
    }

    bool deletions() {
        if (rows_.deletedCount() == 0) return true;
        odbc::Statement s(conn_);
        if (!prepare(s, "DELETE FROM " + table() + " WHERE " + column(keyPos_) + " = ?"))
            return false;
        for (std::size_t i = 0; i < rows_.deletedCount(); ++i) {
            const odbc::ParamView key[] = {{rows_.deletedOriginal(i, keyPos_), isDate(keyPos_)}};
            if (!s.execute(key)) return fail(s.error());
        }
        return true;
    }

    // The driver prepares a statement anew on every run, so rows are written
    // many to a statement: an insert of several rows of values, and an update
    // joined with a list of values (both understood by SQLite and PostgreSQL).
    static constexpr std::size_t kRowsPerStatement = 100;

    bool inserts() {
        std::vector<std::size_t> rows;
        for (std::size_t r = 0; r < rows_.rowCount(); ++r)
            if (rows_.state(r) == RowState::NewModified) rows.push_back(r);
        std::string names;
        for (std::size_t i = 0; i < writePos_.size(); ++i)
            names.append(i ? ", " : "").append(column(writePos_[i]));
        const auto sql = [&](std::size_t count) {
            return "INSERT INTO " + table() + " (" + names + ") VALUES " + valueRows(count, false);
        };
        return writeRows(rows, sql, false);
    }

    bool updates() {
        std::vector<std::size_t> rows;
        for (std::size_t r = 0; r < rows_.rowCount(); ++r)
            if (rows_.state(r) == RowState::Changed) rows.push_back(r);
        std::string sets;
        for (std::size_t i = 0; i < writePos_.size(); ++i)
            sets.append(i ? ", " : "")
                .append(column(writePos_[i]))
                .append(" = v.column")
                .append(std::to_string(i + 1));
        // The last value of each list is the key as fetched, so a changed key
        // is found and rewritten.
        const std::string where = " WHERE " + table() + "." + column(keyPos_) + " = v.column" +
                                  std::to_string(writePos_.size() + 1);
        const auto sql = [&](std::size_t count) {
            return "UPDATE " + table() + " SET " + sets + " FROM (VALUES " +
                   valueRows(count, true) + ") AS v" + where;
        };
        return writeRows(rows, sql, true);
    }

    std::string valueRows(std::size_t count, bool withKey) const {
        std::string one = "(";
        for (std::size_t i = 0; i < writePos_.size() + (withKey ? 1 : 0); ++i)
            one.append(i ? ", ?" : "?");
        one.append(")");
        std::string out;
        out.reserve(count * (one.size() + 2));
        for (std::size_t i = 0; i < count; ++i) out.append(i ? ", " : "").append(one);
        return out;
    }

    template <typename Sql>
    bool writeRows(const std::vector<std::size_t>& rows, Sql sql, bool byKey) {
        std::unique_ptr<odbc::Statement> s;
        std::size_t prepared = 0;  // rows per run of `s`
        std::vector<odbc::ParamView> params;
        for (std::size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
            const std::size_t count = std::min(kRowsPerStatement, rows.size() - first);
            if (!s || prepared != count) {
                s = std::make_unique<odbc::Statement>(conn_);
                if (!prepare(*s, sql(count))) return false;
                prepared = count;
            }
            params.clear();
            for (std::size_t i = first; i < first + count; ++i) {
                const std::size_t r = rows[i];
                for (int pos : writePos_) params.push_back({rows_.get(r, pos), isDate(pos)});
                if (byKey) params.push_back({rows_.original(r, keyPos_), isDate(keyPos_)});
            }
            if (!s->execute(params)) return fail(rangeError(rows, first, count, s->error()));
            if (byKey && s->rowsAffected() != long(count))
                return fail(rangeError(rows, first, count,
                                       "有 " + std::to_string(long(count) - s->rowsAffected()) +
                                           " 条要修改的记录已不在数据库中"));
        }
        return true;
    }

    std::string rangeError(const std::vector<std::size_t>& rows, std::size_t first,
                           std::size_t count, const std::string& error) const {
        if (count == 1) return rowError(rows[first], error);
        return "第 " + std::to_string(rows[first] + 1) + " 至 " +
               std::to_string(rows[first + count - 1] + 1) + " 行中: " + error;
    }

    std::string rowError(std::size_t row, const std::string& error) const {
        return "第 " + std::to_string(row + 1) + " 行: " + error;
    }

    const ViewDef& def_;
    const RowBuffer& rows_;
    odbc::Connection& conn_;
    int keyPos_ = -1;
    std::vector<int> writePos_;
    std::string error_;
};
}  // namespace

bool DataView::writePending() { return write(false); }

bool DataView::writePendingDeletions() { return write(true); }

bool DataView::write(bool deletionsOnly) {
    if (!trans_ || !trans_->connection()) {
        if (trans_) trans_->setResult(false, "数据库未连接");
        return false;
    }
    if (!def_->updatable()) {
        trans_->setResult(false, "视图 " + std::string(def_->name) + " 不写入数据库");
        return false;
    }
    PendingWriter writer(*def_, *rows_, *trans_->connection());
    const bool ok = writer.run(deletionsOnly);
    trans_->setResult(ok, writer.error());
    return ok;
}

int DataView::update() {
    if (!trans_) return -1;
    if (!trans_->begin()) return -1;
    if (!writePending()) {
        const std::string error = trans_->SQLErrText;
        trans_->rollback();
        trans_->setResult(false, error);
        return -1;
    }
    if (!trans_->commit()) {
        trans_->rollback();
        return -1;
    }
    rows_->acceptUpdate();
    return 1;
}

}  // namespace zor
