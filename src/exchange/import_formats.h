#pragma once
// The formats the import knows, in one table: how each is recognised by its
// content, the names it goes by, and how it is read or why it is refused. The
// file dialog's filter, the command line's help and the choice of reader are
// all made from it.
//
// A new format is its reader (a folder of its own under exchange/, with a
// function of the shape SheetReader, or StudentReader for a file that holds
// students rather than a sheet, that names the file in its faults, the shared
// ones from ReadFault) and one row in the table in import_formats.cpp: its
// name, its usual extensions, a signature over the FileProbe, the reader, and
// whether merged ranges may follow the rows. The rows with a signature are
// tried in order and the first that takes the file reads it; delimited text,
// the row without one, takes what none takes. So a row goes before any whose
// signature would also take the file:
// - a zip format (OpenDocument, .xlsb, Numbers) before the xlsx row, which
//   takes any zip;
// - a WPS file before the .xls row, which takes any compound file;
// - a format of text, such as a web page or an XML Spreadsheet 2003 file
//   named .xls, or one known by its first bytes, such as an Access database,
//   anywhere. An extension two rows share is offered once.
// The extensions of a row with a reader join the file dialog's filter and the
// help, in the table's order. A format recognised only to be refused has no
// reader and a refusal that names it and says how to save it as xlsx; a test
// checks that every refusal does.
#include <span>
#include <string>
#include <string_view>

#include "exchange/file_probe.h"
#include "exchange/workbook_reader.h"

namespace zor {

class StudentSink;

// Reads the active sheet of the file at `path`; its faults name the file.
using SheetReader = ReadOutcome (*)(const std::string& path, SheetSink& sink,
                                    const SheetReadOptions& options);
// Reads students straight from a file that is no sheet (a database table,
// its columns by name); its faults name the file.
using StudentReader = ReadOutcome (*)(const std::string& path, StudentSink& sink,
                                      ImportProgress* progress);

// One row of the table, written with designated initializers: what a row
// leaves out is null.
struct ImportFormat {
    std::string_view name{};        // in the operator's words: "Excel 97-2003 工作簿"
    std::string_view extensions{};  // its usual names, space-separated: ".et .ett"
    // Its signature; null for delimited text, which takes what no signature takes.
    bool (*recognises)(FileProbe& file) = nullptr;
    SheetReader read = nullptr;            // a sheet, whose rows become students
    StudentReader readStudents = nullptr;  // or the students themselves
    std::string_view refusal{};            // with neither: the fault, after "文件“…”"
    // Whether merged ranges may come after the rows, so that students cannot
    // go out as they are read; null when they never do.
    bool (*mayMergeAfterRows)(const std::string& path) = nullptr;
    // Offered by name in the file dialog and the help (a format that is read).
    bool offered() const { return read || readStudents; }
};

// Every format, in the order they are tried.
std::span<const ImportFormat> importFormats();

// The format of the file by its content; null for an empty file, a folder
// that no format knows, or a path that cannot be opened.
const ImportFormat* recogniseFormat(FileProbe& file);
const ImportFormat* recogniseFormat(const std::string& path);

// The names of the formats read, for the file dialog: "*.xls *.xlsx *.csv …".
std::string importFilePatterns();
// The formats read with their names, for the help:
// "Excel 97-2003 工作簿 (.xls)、Excel 工作簿 (.xlsx)、…".
std::string importFormatsHelp();

}  // namespace zor
