#pragma once
// Everything the system asks of the person at the screen goes through an
// Operator: messages, yes/no questions, file names and the printer. The window
// program answers with real dialogs, tests from a script. (The command line
// asks nothing: it reports on standard error and through its exit status.)
#include <optional>
#include <string>
#include <string_view>

namespace zor {

// What the printer dialog settles, in terms free of any toolkit: the page and
// the destination. The asker fills it with what it proposes; the dialog
// starts from that and leaves the operator's choice in it.
enum class PrintSides { One, TwoLongEdge, TwoShortEdge };
struct PrinterChoice {
    std::string printerName;  // empty: the system's default printer
    std::string outputFile;   // not empty: a PDF file instead of a printer
    int copies = 1;
    PrintSides sides = PrintSides::One;
    bool landscape = false;
    // The paper, upright, in millimetres.
    double paperWidthMm = 210;
    double paperHeightMm = 297;
    bool operator==(const PrinterChoice&) const = default;
};

class Operator {
  public:
    virtual ~Operator() = default;
    virtual void message(std::string_view title, std::string_view text) = 0;
    // A failure's message, with the database's own words as details the
    // person may unfold; without details it is a plain message.
    virtual void failure(std::string_view title, std::string_view text,
                         std::string_view /*details*/) {
        message(title, text);
    }
    // true for Yes.
    virtual bool question(std::string_view title, std::string_view text) = 0;
    // The print command's question: Yes (the default button: printing was
    // asked for), No, or Preview to see the pages first.
    enum class PrintAnswer { Yes, No, Preview };
    virtual PrintAnswer printQuestion(std::string_view title, std::string_view text) {
        return question(title, text) ? PrintAnswer::Yes : PrintAnswer::No;
    }
    // nullopt when the person cancels. `filter` is in the Qt form "名称 (*.xls *.xlsx)".
    virtual std::optional<std::string> openFileName(std::string_view title,
                                                    std::string_view filter) = 0;
    virtual std::optional<std::string> saveFileName(std::string_view title, std::string_view filter,
                                                    std::string_view defaultSuffix) = 0;
    // The printer setup dialog: true when the person confirms it, `choice`
    // then holding what was chosen.
    virtual bool choosePrinter(PrinterChoice& choice) = 0;
};

}  // namespace zor
