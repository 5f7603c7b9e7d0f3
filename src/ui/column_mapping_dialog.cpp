/*
 * Reads the students of a file into a row buffer and has the operator confirm the columns when the
 * layout is neither read by column names nor positional. readStudentsAsked() leads: a first
 * background pass reads the head, picks a mapping and imports at once if nothing needs asking.
 * Otherwise the dialog opens on the remembered or proposed mapping, and a second pass imports with
 * the confirmed one. In the dialog the drop-downs are the one source of the mapping, for the
 * preview as for the result.
 */
#include "ui/column_mapping_dialog.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/background_work.h"
#include "ui/shared_progress.h"

namespace zor {

namespace {

constexpr std::size_t kPreviewRows = 5;

// The length is passed on because a string_view need not end in a zero byte.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The sheet columns the head holds, at least the twelve of the export.
int sheetColumnsIn(const SheetHead& head) {
    // Rows in a head may differ in length, so the longest decides: rows of 3 and 15 cells give 15,
    // rows of 3 and 8 still give twelve.
    std::size_t n = col::kStudentCount;
    for (const HeadRow& row : head.rows) n = std::max(n, row.cells.size());
    return static_cast<int>(n);
}

}  // namespace

// head_ is a reference, so the caller's head must outlive the dialog; of `choice` nothing is
// needed after construction.
ColumnMappingDialog::ColumnMappingDialog(const SheetHead& head, const MappingChoice& choice,
                                         QWidget* parent)
    : QDialog(parent), head_(head), headerRow_(choice.mapping.headerRow) {
    setWindowTitle(QStringLiteral("按表头导入"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("这个文件的列与导出的格式不同。表头在第 %1 行，各列将按下面的对应导入"
                       "（之前的行不导入）；请核对后按“确定”。")
            .arg(headerRow_),
        this));
    auto* form = new QFormLayout;
    const int columns = sheetColumnsIn(head);
    for (int c = 0; c < col::kStudentCount; ++c) {
        auto* box = new QComboBox(this);
        // The item data is what mapping() hands back: -1 for a column left out, else the
        // zero-based sheet column.
        box->addItem(QStringLiteral("不导入"), -1);
        for (int s = 0; s < columns; ++s) {
            QString text = qs(sheetColumnLetters(s)) + QStringLiteral(" 列");
            // The header row may be shorter than the widest row; a column without a header text is
            // offered by its letters alone.
            if (static_cast<std::size_t>(s) < choice.header.size() &&
                !choice.header[static_cast<std::size_t>(s)].empty())
                text += QStringLiteral("“%1”").arg(qs(choice.header[static_cast<std::size_t>(s)]));
            box->addItem(text, s);
        }
        // Looked up by data, not by position: "不导入" takes index 0, so source 2 is found at index
        // 3.
        box->setCurrentIndex(box->findData(choice.mapping.source[static_cast<std::size_t>(c)]));
        // Connected only after the first selection, which would otherwise call showPreview() while
        // preview_ and the later boxes are still null.
        connect(box, &QComboBox::currentIndexChanged, this, [this] { showPreview(); });
        form->addRow(qs(kStudentColumns[static_cast<std::size_t>(c)].label), box);
        choices_[static_cast<std::size_t>(c)] = box;
    }
    layout->addLayout(form);
    for (const std::string& note : choice.notes)
        layout->addWidget(new QLabel(QStringLiteral("注意：") + qs(note), this));
    layout->addWidget(new QLabel(QStringLiteral("前几行将这样导入："), this));
    preview_ = new QTableWidget(this);
    preview_->setColumnCount(col::kStudentCount);
    QStringList names;
    for (const Column& column : kStudentColumns) names << qs(column.name);
    preview_->setHorizontalHeaderLabels(names);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(preview_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    choices_[0]->setFocus();  // the lines are gone through from the first
    // The boxes were set before their signals were connected, so the first preview has to be asked
    // for.
    showPreview();
}

// Built afresh from the boxes at each call, so it can be asked before the dialog is accepted, as
// the preview does.
ColumnMapping ColumnMappingDialog::mapping() const {
    ColumnMapping m;
    m.headerRow = headerRow_;
    for (std::size_t c = 0; c < choices_.size(); ++c)
        m.source[c] = choices_[c]->currentData().toInt();
    return m;
}

// Runs again on each change of a box. The table owns its items and deletes those that are replaced
// or cut off by a smaller row count. A missing value and an empty one look alike here.
void ColumnMappingDialog::showPreview() {
    const auto rows = previewStudents(head_, mapping(), kPreviewRows);
    preview_->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            preview_->setItem(static_cast<int>(r), static_cast<int>(c),
                              new QTableWidgetItem(rows[r][c] ? qs(*rows[r][c]) : QString()));
    preview_->resizeColumnsToContents();
}

namespace {

// The choice per header, under a key made from the header's texts.
QSettings mappingSettings() {
    // QSettings cannot be copied; the returned temporary is built in place in the caller and
    // writes its changes out when it is destroyed.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zor"),
                     QStringLiteral("import-columns"));
}

QString headerKey(const std::vector<std::string>& header) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const std::string& cell : header) {
        hash.addData(QByteArrayView(cell.data(), static_cast<qsizetype>(cell.size())));
        // The separator keeps cell borders in the hash: without it "ab", "c" and "a", "bc" would
        // share a key.
        hash.addData(QByteArrayView("\x1f", 1));
    }
    return QStringLiteral("headers/") + QString::fromLatin1(hash.result().toHex());
}

// Only the column letters are remembered. The header row comes from the file at hand, since the
// same header may stand in another row there.
std::optional<ColumnMapping> rememberedMapping(const MappingChoice& choice) {
    const QString letters = mappingSettings().value(headerKey(choice.header)).toString();
    if (letters.isEmpty()) return std::nullopt;
    std::string ignored;  // a value edited by hand that does not read is forgotten
    return parseColumnLetters(letters.toStdString(), choice.mapping.headerRow, ignored);
}

void rememberMapping(const MappingChoice& choice, const ColumnMapping& m) {
    mappingSettings().setValue(headerKey(choice.header), qs(columnLettersOf(m)));
}

}  // namespace

namespace {

// Runs `work` off the window's thread with the import's progress dialog and
// its cancel; a failure of the work becomes the outcome's fault.
template <typename Work>
ReadOutcome readInBackground(QWidget* parent, SharedProgress& progress, Work&& work) {
    ReadOutcome result;
    const WorkEnd end = runInBackground(
        parent, QStringLiteral("正在读取文件…"), QStringLiteral("取消"), [&] { result = work(); },
        [&](QProgressDialog& dialog) { progress.poll(dialog); });
    // A failure replaces whatever the work had put in `result`; a cancel is only added to it.
    if (end.failed()) return ReadOutcome::failed(end.failure);
    if (end.cancelled) result.cancelled = true;
    return result;
}

}  // namespace

ReadOutcome readStudentsAsked(QWidget* parent, const std::string& path, RowBuffer& rows) {
    SharedProgress progress;
    SheetHead head;
    MappingChoice choice;
    // The export's layout is read at once, in the same work as the first rows.
    ReadOutcome outcome = readInBackground(parent, progress, [&] {
        head = readSheetHead(path);
        if (!head.fault.empty()) return ReadOutcome::failed(head.fault);
        choice = head.byColumnNames ? MappingChoice{} : chooseStudentMapping(head);
        // An outcome with neither fault nor cancel, and `rows` untouched: the columns have to be
        // asked for.
        if (!head.byColumnNames && !isPositional(choice.mapping)) return ReadOutcome{};
        return importStudentsInto(path, rows, &progress);
    });
    // The outcome alone cannot tell a finished import from one that still needs the dialog, so the
    // layout is tested again.
    if (!outcome.fault.empty() || outcome.cancelled || head.byColumnNames ||
        isPositional(choice.mapping))
        return outcome;
    // Only the mapping is replaced; the header stays for the labels and the key, the notes for the
    // dialog.
    if (const auto remembered = rememberedMapping(choice)) choice.mapping = *remembered;
    ColumnMappingDialog dialog(head, choice, parent);
    if (dialog.exec() != QDialog::Accepted) return ReadOutcome{{}, true};
    const ColumnMapping chosen = dialog.mapping();
    // Kept before the import starts, so the choice survives an import that fails or is cancelled.
    rememberMapping(choice, chosen);
    return readInBackground(parent, progress,
                            [&] { return importStudentsInto(path, rows, &progress, &chosen); });
}

}  // namespace zor
