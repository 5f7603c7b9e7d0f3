#pragma once
// The printer dialog's answer, PrinterChoice, read from and set on a QPrinter.
class QPrinter;

namespace zor {

struct PrinterChoice;

// What `printer` is set to: its printer or PDF file, copies, sides and paper.
PrinterChoice printerChoiceOf(const QPrinter& printer);

// Sets `printer` to the choice; its margins and document name stay.
void applyPrinterChoice(const PrinterChoice& choice, QPrinter& printer);

}  // namespace zor
