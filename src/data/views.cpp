#include "data/views.h"

#include <array>

#include "data/pending_writer.h"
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

bool DataView::writePending() { return write(false); }

bool DataView::writePendingDeletions() { return write(true); }

bool DataView::write(bool deletionsOnly) {
    PendingWrite what;
    what.deletionsOnly = deletionsOnly;
    return writePending(what);
}

bool DataView::writePending(const PendingWrite& what) {
    if (!trans_ || !trans_->connection()) {
        if (trans_) trans_->setResult(false, "数据库未连接");
        return false;
    }
    if (!def_->updatable()) {
        trans_->setResult(false, "视图 " + std::string(def_->name) + " 不写入数据库");
        return false;
    }
    std::string error;
    const bool ok = writePendingRows(*def_, *rows_, *trans_, what, error);
    trans_->setResult(ok, error);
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
