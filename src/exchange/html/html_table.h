#pragma once
// The first table of a web page that holds a row, laid out as a browser lays
// it out: cells placed around the ones that rows above span into, each
// cell's text as it shows (references decoded, white space collapsed, <br>
// and blocks as line breaks), colspan and rowspan given as merged ranges.
// The tokenizer forgives what browsers forgive: tags left open, a cell
// outside any row, text outside cells.
#include <string>
#include <string_view>

#include "exchange/workbook_reader.h"

namespace zor::html {

// Reads the table of the page (UTF-8) into the sink: rows numbered from 1 in
// the table's order, merged ranges after the rows. Empty on success, else the
// fault (without the file's name); a page without a table row reads as an
// empty sheet.
ReadOutcome readFirstTable(std::string_view page, SheetSink& sink, const SheetReadOptions& options);

}  // namespace zor::html
