#pragma once

// CSlipPrinter: the printer of order, trade and exercise slips. What its slip builders share:
// the two fonts of the tabular slips and the box that tells a print job could not start.

class QFont;

class CSlipPrinter {
public:
    // The value font (light) and the label font (bold) of the tabular slips: the print face
    // at the printer's default size.
    static void CreateSlipFonts(QFont& valueFont, QFont& labelFont);
    // "Error - cannot start print job" in a warning box: the printer could not be opened or
    // a document not started.
    static void ShowPrintError();
};
