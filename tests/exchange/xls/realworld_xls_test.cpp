// The .xls reader against an independent reader, xlrd (Debian's
// python3-xlrd, with formatting information): every workbook from the field
// gives the same cells on its active sheet, cached formula results included.
// Files xlrd cannot open must still be read or refused, never crash; inputs
// that once broke a reader are refused by the command line with exit status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "exchange/workbook_reader.h"
#include "support/shell_command.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

// For each file: its cells as "row<TAB>column<TAB>text", or "XLRDFAIL" when xlrd cannot open it.
// Texts follow the rules people see in a spreadsheet; the script works them
// out from xlrd's own values and its own idea of which formats are dates.
constexpr const char* kXlrdScript = R"(
import sys, os, datetime, decimal, xlrd
def esc(v): return v.replace('\\', '\\\\').replace('\t', '\\t').replace('\n', '\\n').replace('\r', '\\r')
def num(v):
    if v == int(v) and abs(v) < 1e15: return '%d' % v
    s = format(decimal.Decimal('%.15g' % v), 'f')
    return s.rstrip('0').rstrip('.') if '.' in s else s
def hms(seconds): return '%02d:%02d:%02d' % (seconds // 3600, seconds // 60 % 60, seconds % 60)
def date_text(v, datemode, fmt):
    if '[h' in fmt.lower(): return hms(round(v * 86400))
    if v < 1: return hms(round(v * 86400) % 86400)
    if datemode == 0 and 60 <= v < 61: return num(v)  # 29 February 1900, a day that never was
    if datemode == 0 and v < 60:  # xlrd refuses the days before that phantom day
        t = datetime.datetime(1899, 12, 31) + datetime.timedelta(seconds=round(v * 86400))
    else:
        t = datetime.datetime(*xlrd.xldate_as_tuple(v, datemode))
    out = t.strftime('%Y-%m-%d')
    return out + t.strftime(' %H:%M:%S') if (t.hour, t.minute, t.second) != (0, 0, 0) else out
quiet = open(os.devnull, 'w')
for path in sys.argv[1:]:
    print('FILE\t' + path)
    try:
        book = xlrd.open_workbook(path, formatting_info=True, logfile=quiet)
        sheets = [book.sheet_by_index(i) for i in range(book.nsheets)]
    except Exception:
        print('XLRDFAIL'); continue
    shown = [s for s in sheets if s.sheet_visible] + [s for s in sheets if s.visibility == 0]
    sheet = (shown or sheets)[0]
    covered = set()
    for r0, r1, c0, c1 in sheet.merged_cells:
        covered |= {(r, c) for r in range(r0, r1) for c in range(c0, c1) if (r, c) != (r0, c0)}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            t, v = cell.ctype, cell.value
            if (r, c) in covered or t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): continue
            if t == xlrd.XL_CELL_TEXT:
                if v == '': continue
                out = v
            elif t == xlrd.XL_CELL_NUMBER: out = num(v)
            elif t == xlrd.XL_CELL_BOOLEAN: out = 'TRUE' if v else 'FALSE'
            elif t == xlrd.XL_CELL_ERROR: out = xlrd.error_text_from_code.get(v, '#N/A')
            else:
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                out = date_text(v, book.datemode, fmt)
            print('%d\t%d\t%s' % (r + 1, c, esc(out)))
)";

// Puts a cell's text on one line, using the same four escapes as esc in the Python script, so that
// both listings can be compared as plain strings. The backslash has to be escaped too: a real tab
// becomes backslash t, while a typed backslash followed by t becomes two backslashes and t, so the
// two stay distinct.
std::string escape(const std::string& v) {
    std::string out;
    for (char c : v) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// False when the folder is missing, which the caller turns into a skip or a failure before
// xlsFilesUnder walks the tree; its directory iterator would throw on a missing root.
bool sharedWorkbooksPresent() { return fs::is_directory(ZOR_SHARED_WORKBOOKS "/realworld"); }

std::vector<std::string> xlsFilesUnder(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        // The whole extension is compared after lowering, so "A.XLS" is taken and "a.xlsx" is not.
        if (e.is_regular_file() && ext == ".xls") files.push_back(e.path().string());
    }
    // Directory order is unspecified; sorting gives the same order of files and failures on each
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

// Lists the non-empty cells in the script's line format, row by row and then by column, since the
// caller compares the two texts whole. The row number comes from sheetRows, which runs parallel to
// rows, and has to match the script's r + 1; the column counts from 0 on both sides. The reader's
// error text is handed out through the parameter, replacing what was there.
std::string ourCells(const std::string& path, std::string& error) {
    SheetRows sheet = readActiveSheet(path);
    error = sheet.error;
    std::string out;
    for (std::size_t i = 0; i < sheet.rows.size(); ++i)
        for (std::size_t c = 0; c < sheet.rows[i].size(); ++c)
            if (sheet.rows[i][c].kind != Cell::Kind::Empty)
                out += std::to_string(sheet.sheetRows[i]) + "\t" + std::to_string(c) + "\t" +
                       escape(sheet.rows[i][c].text) + "\n";
    return out;
}

// A macro rather than a function, because FAIL and GTEST_SKIP return from the function they stand
// in, which must be the test itself. With CI set in the environment, even to an empty value, a
// missing prerequisite fails instead of being skipped.
#define SKIP_OR_FAIL(why)                     \
    do {                                      \
        if (std::getenv("CI")) FAIL() << why; \
        GTEST_SKIP() << why;                  \
    } while (0)

TEST(RealworldXls, SameCellsAsXlrd) {
    if (!sharedWorkbooksPresent()) SKIP_OR_FAIL("no " ZOR_SHARED_WORKBOOKS);
    if (std::system("/usr/bin/python3 -c 'import xlrd' 2>/dev/null") != 0)
        SKIP_OR_FAIL("python3-xlrd is not installed (apt-get install python3-xlrd)");
    const fs::path script = fs::temp_directory_path() / ("zor-xlrd-" + std::to_string(::getpid()));
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python opens it.
    std::ofstream(script) << kXlrdScript;
    std::vector<std::string> files = xlsFilesUnder(ZOR_SHARED_WORKBOOKS);
    std::string cmd = "/usr/bin/python3 '" + script.string() + "'";
    for (const auto& f : files) cmd += " '" + f + "'";
    const test::ShellOutcome read = test::runShell(cmd);
    ASSERT_EQ(read.status, 0);
    const std::string& all = read.output;
    fs::remove(script);

    std::map<std::string, std::string> theirs;
    std::string* current = nullptr;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
        // Cell lines start with a digit and line breaks inside texts are escaped, so no cell can
        // pass for a file marker. The marker is five characters long, "FILE" and the tab; the rest
        // is the path exactly as it was given on the command line.
        if (line.rfind("FILE\t", 0) == 0) {
            current = &theirs[line.substr(5)];
            continue;
        }
        if (current) *current += line + "\n";
    }
    // A workbook without cells still gets an entry from its marker. A missing entry has to stop
    // the test here, as theirs[f] below would quietly create an empty one.
    ASSERT_EQ(theirs.size(), files.size());
    int compared = 0;
    for (const auto& f : files) {
        std::string error;
        // Called before the XLRDFAIL check so that files xlrd cannot open go through our reader as
        // well.
        const std::string ours = ourCells(f, error);
        if (theirs[f] == "XLRDFAIL\n") continue;  // read or refused: either is fine
        ++compared;
        EXPECT_EQ(error, "") << f;
        if (ours == theirs[f]) continue;
        // The first line that differs, to keep the message short.
        std::istringstream a(ours), b(theirs[f]);
        std::string la, lb;
        // The loop's work is all in its condition. If xlrd's listing ends first, la holds our
        // extra line and lb is empty.
        while (std::getline(a, la) && std::getline(b, lb) && la == lb) {
        }
        ADD_FAILURE() << f << "\n  ours: " << la << "\n  xlrd: " << lb;
    }
    // Keeps the test from passing when hardly anything was compared, for instance because xlrd
    // refused nearly every file.
    EXPECT_GE(compared, 50);
}

// Runs the command line's import and returns its exit status, with its standard error in err. A
// program killed by a signal gives -1 or the shell's 128 plus the signal number, such as 139 for
// SIGSEGV, so a crash is not mistaken for the refusal status 2.
int importExitStatus(const std::string& file, std::string& err) {
    // One file per process: ctest runs the tests of this file side by side.
    const std::string errFile =
        (fs::temp_directory_path() / ("zor-import-err-" + std::to_string(::getpid()))).string();
    const std::string cmd =
        std::string(ZOR_CLI_PATH) + " import '" + file + "' >/dev/null 2>'" + errFile + "'";
    const int status = std::system(cmd.c_str());
    {
        std::ifstream in(errFile);
        err.assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RealworldXls, InputsThatOnceBrokeAReaderAreRefused) {
    std::vector<std::string> files = xlsFilesUnder(ZOR_FIXTURES "/workbooks/xls-regressions");
    // Without a minimum, an empty folder would let the loop pass without checking a file.
    ASSERT_GE(files.size(), 6u);
    for (const auto& f : files) {
        std::string err;
        EXPECT_EQ(importExitStatus(f, err), 2) << f;
        EXPECT_NE(err.find("导入失败"), std::string::npos) << f << ": " << err;
        EXPECT_NE(err.find(f), std::string::npos) << err;
    }
}

TEST(RealworldXls, AnEmptyFileIsRefusedAsEmpty) {
    const fs::path empty = fs::temp_directory_path() / ("zor-empty-" + std::to_string(::getpid()));
    std::ofstream(empty.string()).close();
    for (const char* name : {".xls", ".xlsx", ".csv"}) {
        const fs::path file = fs::path(empty.string() + name);
        // Process ids are reused, and without this option a file left under the same name would
        // make copy_file throw.
        fs::copy_file(empty, file, fs::copy_options::overwrite_existing);
        std::string err;
        EXPECT_EQ(importExitStatus(file.string(), err), 2) << name;
        EXPECT_NE(err.find("是空的"), std::string::npos) << err;
        fs::remove(file);
    }
    fs::remove(empty);
}

}  // namespace
}  // namespace zor
