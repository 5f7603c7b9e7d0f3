// Delimited text through the student import and the batch check behind it,
// as "导入" and then "数据校验" take it: any bytes, any encoding. The check
// must account for every imported row, keeping it or setting it apart.
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>

#include "data/row_buffer.h"
#include "data/schema.h"
#include "exchange/student_import.h"
#include "fuzz_support.h"
#include "validation/batch_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zor::fuzz::InputFile file("text", ".csv");
    file.write(std::string_view(reinterpret_cast<const char*>(data), size));
    // Workbook signatures go to the other readers, which have harnesses of their own.
    if (zor::detectWorkbookFormat(file.path()) != zor::WorkbookFormat::Text) return 0;
    zor::StudentImport imported = zor::importStudentFile(file.path());
    if (!imported.error.empty()) {
        if (imported.error.find(file.path()) == std::string::npos)
            zor::fuzz::differ("a refusal without the file's name", imported.error, file.path());
        return 0;
    }
    const std::size_t count = imported.rows.size();
    // The first row's number counts as stored, so that the last step has work.
    std::unordered_set<std::string> stored;
    if (count > 0 && imported.rows[0][zor::col::kShenfenzheng])
        stored.insert(*imported.rows[0][zor::col::kShenfenzheng]);
    zor::RowBuffer rows(zor::col::kStudentCount);
    zor::RowBuffer erroneous(zor::col::kStudentCount);
    rows.appendRows(std::move(imported.rows), imported.sourceLines);
    const zor::BatchCheckSummary summary =
        zor::runBatchCheck(rows, erroneous, stored, zor::Date{2024, 6, 1});
    if (rows.rowCount() + erroneous.rowCount() != count || summary.checked != count ||
        summary.moved != erroneous.rowCount() ||
        summary.invalid + summary.duplicates + summary.alreadyStored != summary.moved)
        zor::fuzz::differ("the batch check lost or made up rows",
                          std::to_string(count) + " imported",
                          std::to_string(rows.rowCount()) + " kept, " +
                              std::to_string(erroneous.rowCount()) + " set apart");
    return 0;
}
