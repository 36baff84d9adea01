#pragma once

// What the slip families share in their texts: fields of a source copied out, times, dates,
// prices and the labels of the order and trade events. Used by the slip printer's files alone.

#include "printing/PrinterDC.h"

#include <QByteArray>
#include <QFont>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

class CSlipPrinter;

namespace SlipTexts {

// A text field of a message or record: up to its NUL or its width, trailing blanks cut.
QByteArray Field(const char* field, std::size_t width);
template <std::size_t N> QByteArray Field(const char (&field)[N]) {
    return Field(field, N);
}

// A host time as HH:MM:SS ("00:00:00" for a time of 0, which no event has).
QString Time(int32_t hostTime);
// The exchange's time now as HH:MM:SS.
QString Now();
// A host date as DDMMMYYYY; empty for 0.
QString Date(int32_t hostTime);
// The exchange's date today as DDMMMYYYY.
QString Today();
// A good-till value: up to 999 a number of days ("30 Days"), else a date.
QString GoodTill(int32_t goodTill);
// Hundredths with two decimals.
QString Hundredths(int64_t value);
// A value in units of 1e-7 with the decimals given, at least three characters wide.
QString Units7(int32_t value, int decimals);
// The two-letter name of a book type.
QString BookType(int16_t bookType);
QString BuySell(int16_t side);
QString BoughtSold(int16_t side);
// "CLI" for 1, "PRO" for 2, else empty.
QString ProCli(int16_t proCli);
// A number's text aligned in a width ("%-9s", "%9s").
QString Left(const QString& text, int width);
QString Right(const QString& text, int width);
QString Text(const QByteArray& field);
// "OPEN" for the letter 'O', else "CLOSE"; "UNCOVERED" for 'U', else "COVERED".
QString OpenClose(char letter);
QString Covered(char letter);
// The order type of a COL value: "None" for 0, else the value's text ("COL", "BOC"...).
QString ColText(int16_t colType);

// The price decimals and the multiplier of a derivatives symbol: 7 and 1000 when it has no
// record.
struct Contract {
    int decimals = 7;
    int32_t multiplier = 1000;
};
Contract ContractOf(const QByteArray& symbol);
// The value of a derivatives trade by the trade-value service, "%.2lf".
QString DerivValue(int32_t quantity, int32_t price, const QByteArray& instrument,
                   const Contract& contract);
// The market letter of a derivatives slip: "A" in the auction book, else "N".
QString DerivMarket(int16_t bookType);

// The title of an order event (capital-market and derivatives orders).
QString OrderTitle(int16_t code);
// The label of a trade's time in the tabular form.
QString TradeTimeLabel(int16_t code);

// The columns of a derivatives contract's strike and option type in the tabular form: "EXPIRY
// DATE" at 34 fills 11 columns, so "STRIKE PRICE" starts after it.
inline constexpr int kSlipStrikeColumn = 46;
inline constexpr int kSlipOptionTypeColumn = 61;

inline constexpr int16_t kBookStopLoss = 3;
inline constexpr int16_t kBookNegotiated = 4;
inline constexpr int16_t kBookAuction = 7;

// One tabular slip's page on the default printer: opened, its document and page started and
// the fonts made, or the print error shown (Ok() false). Closes the page, document and device
// when it ends.
class SlipPage {
public:
    // A page of the printer's device context; a slip the printer does not take is told as not
    // printed, one it takes as printed.
    SlipPage(CSlipPrinter& printer, const QString& documentName);
    ~SlipPage();
    SlipPage(const SlipPage&) = delete;
    SlipPage& operator=(const SlipPage&) = delete;
    bool Ok() const { return m_bOk; }

    // A label (a string-table text) or a value at a column and row of character cells.
    void Label(int row, int column, std::uint16_t id);
    void LabelText(int row, int column, const QString& text);
    void Value(int row, int column, const QString& text);
    // The title block: an empty text on the row above the title unless the title is on row
    // 1, the title, and a thin rule of "_" under it.
    void Title(int row, const QString& title);
    // A label at the title's x (the headings between the legs of a multi-leg order).
    void TitleLine(int row, const QString& text);

private:
    CSlipPrinter& m_printer;
    CPrinterDC& m_DC;
    bool m_bOk = false;
    QFont m_Value;
    QFont m_Label;
};

} // namespace SlipTexts
