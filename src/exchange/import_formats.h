#pragma once
// The formats the import knows, in one table: how each is recognised by its
// content, the names it goes by, and how it is read or why it is refused. The
// file dialog's filter, the command line's help and the choice of reader are
// all made from it.
//
// A new format is its reader (a folder of its own under exchange/, with a
// function of the shape SheetReader that names the file in its faults, the
// shared ones from ReadFault) and one row in the table in import_formats.cpp:
// its name, its usual extensions, a signature over the FileProbe, the reader,
// and whether merged ranges may follow the rows. The rows are tried in order
// and the first whose signature takes the file reads it, so a row goes before
// any whose signature would also take the file:
// - a zip format (OpenDocument, .xlsb, Numbers) before the xlsx row, which
//   takes any zip; a reader for OpenDocument replaces its refusal's row;
// - a format of text, such as a web page or an XML Spreadsheet 2003 file
//   named .xls, anywhere before delimited text, which takes whatever is left
//   (the .xls row only takes compound files and bare BIFF records); an
//   extension two rows share is offered once;
// - a format known by its first bytes (an Access database: "Standard Jet DB"
//   or "Standard ACE DB" at offset 4) anywhere before delimited text.
// The extensions of a row with a reader join the file dialog's filter and the
// help. A format recognised only to be refused has no reader and a refusal
// that names it and says how to save it as xlsx; the tests check that every
// refusal does.
#include <span>
#include <string>
#include <string_view>

#include "exchange/file_probe.h"
#include "exchange/workbook_reader.h"

namespace zor {

// Reads the active sheet of the file at `path`; its faults name the file.
using SheetReader = ReadOutcome (*)(const std::string& path, SheetSink& sink,
                                    const SheetReadOptions& options);

struct ImportFormat {
    std::string_view name;                // in the operator's words: "Excel 97-2003 工作簿"
    std::string_view extensions;          // its usual names, space-separated: ".et .ett"
    bool (*recognises)(FileProbe& file);  // its signature
    SheetReader read;                     // null: recognised only to be refused
    std::string_view refusal;             // without a reader: the fault, after "文件“…”"
    // Whether merged ranges may come after the rows, so that students cannot
    // go out as they are read; null when they never do.
    bool (*mayMergeAfterRows)(const std::string& path);
    // Offered by name in the file dialog and the help (a format that is read).
    bool offered() const { return read != nullptr; }
};

// Every format, in the order they are tried.
std::span<const ImportFormat> importFormats();

// The format of the file by its content; null for an empty file, a folder
// that no format knows, or a path that cannot be opened.
const ImportFormat* recogniseFormat(FileProbe& file);
const ImportFormat* recogniseFormat(const std::string& path);

// The names of the formats read, for the file dialog: "*.xls *.xlsx *.csv *.txt".
std::string importFilePatterns();
// The same for the help: ".xls .xlsx .csv .txt".
std::string importExtensions();

}  // namespace zor
