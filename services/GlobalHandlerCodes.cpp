// Book types, market types, status letters, month names, code texts and the message box.
#include "services/GlobalHandlerCodes.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/DateText.h"
#include "services/GlobalHandler.h"

#include <QRect>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Translates the numeric codes of book types, market types, statuses and instruments into texts
// and back, and shows string-table texts in message boxes. The fixed tables below are indexed by
// code less their first code, so the order of their entries is part of the mapping. The one piece
// of shared state is m_bookTypeMap: InitBookTypeMap must fill it before GetBookType can find a
// name. Answers for a code without a mapping differ by method: some clear the output, some leave
// it as it was, and some return 0 or -1.
constexpr char kMessageCaption[] = "ZOVA-CDS";

struct BookTypeName {
    const char* name;
    int code;
};
// Two names, "Stop Loss" and "SL/MIT", lead to the same code, so a code cannot be turned back into
// one name through this table.
constexpr BookTypeName kBookTypeNames[] = {{"ALL", BookType::All},
                                           {"Regular Lot", BookType::RegularLot},
                                           {"Special Terms", BookType::SpecialTerms},
                                           {"Stop Loss", BookType::StopLoss},
                                           {"SL/MIT", BookType::StopLoss},
                                           {"Negotiated", BookType::Negotiated},
                                           {"Odd Lot", BookType::OddLot},
                                           {"Retail Debt", BookType::RetailDebt},
                                           {"Auction", BookType::Auction}};

// One-letter market-type texts of codes 1 to 7; the first four come from the string table.
constexpr std::uint16_t kMarketLetterIds[] = {IDS_MKT_NORMAL_LETTER, IDS_MKT_ODDLOT_LETTER,
                                              IDS_MKT_RETDEBT_LETTER, IDS_MKT_AUCTION_LETTER};
constexpr const char* kMoreMarketLetters[] = {"S", "T", "C"}; // codes 5, 6 and 7

// Market-type list texts of codes 1 to 3.
constexpr const char* kMarketTypeTexts[] = {"NOR", "DIR", "PVR"};

// Code n stands at index n - 1, so a new text belongs at the end: one put in the middle would
// shift the meaning of the codes after it.
constexpr const char* kBulkUploadStatusTexts[] = {
    "Failed to load file.",
    "Failed to write to file.",
    "Failed to set timer.",
    "Upload process finished. See file for details.",
    "Upload process stopped. See file for details.",
    "Request sent to host.",
    "Waiting for response.",
    "lines processed.",
    "Loading file.",
    "Writing file.",
    "Please wait.",
    "Feature not available for this market.",
    "Upload process finished. Failed to write to file.",
    "Bulk uploading not allowed.",
    "Filename not specified."};

struct InstrumentMultiplier {
    const char* name;
    double multiplier;
};
constexpr InstrumentMultiplier kGenericInstruments[] = {
    {"INSTRA", 10},     {"INSTRB", 100},     {"INSTRC", 1000},    {"INSTRD", 10000},
    {"INSTRE", 100000}, {"INSTRF", 1000000}, {"INSTRG", 10000000}};
constexpr double kDefaultInstrumentMultiplier = 10000000;
// The array has 11 bytes with its NUL, hence the "sizeof - 1" where just the blanks are copied.
constexpr char kBlankSymbol[] = "          "; // ten blanks

// A string-table text used as a format with one int: integer conversions take the value,
// "%%" gives "%", and any other conversion is kept as text, so a text can never read an
// argument that is not there.
QString FormatWithOneInt(const QByteArray& format, int value) {
    // With the value 7, "Row %d of %s, 5%%" becomes "Row 7 of %s, 5%".
    QByteArray out;
    bool used = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        qsizetype j = i + 1;
        // Skips flags and width only. A precision or a length modifier stops the scan, so "%.2d"
        // and "%ld" are kept as text.
        while (j < format.size() && std::strchr("-+ #0123456789", format[j]))
            ++j;
        // Only a bare "%%" counts as an escaped percent sign; with a flag or digit between the
        // two, the first sign is kept as text.
        if (j < format.size() && format[j] == '%' && j == i + 1) {
            out += '%';
            i = j;
        } else if (j < format.size() && std::strchr("dicuxX", format[j]) && !used) {
            // The conversion is cut out whole, so "%03d" at i = 0 has j = 3 and a length of 4.
            // Just this piece reaches snprintf, which therefore sees a single conversion for its
            // single argument.
            const QByteArray spec = format.mid(i, j - i + 1);
            // snprintf cuts the result to 63 characters, so a large width in the text cannot
            // overrun the buffer.
            char buf[64];
            if (std::strchr("dic", format[j]))
                std::snprintf(buf, sizeof buf, spec.constData(), value);
            else
                std::snprintf(buf, sizeof buf, spec.constData(), unsigned(value));
            out += buf;
            // From here on a second integer conversion falls to the last branch and stays in the
            // text as written.
            used = true;
            i = j;
        } else {
            // Only the percent sign is consumed; the characters after it go through the loop again
            // as ordinary text.
            out += '%';
        }
    }
    return QString::fromLatin1(out);
}

} // namespace

// --- book types, market types, status letters, months ---

void CGlobalHandler::InitBookTypeMap() {
    for (const BookTypeName& b : kBookTypeNames)
        m_bookTypeMap.insert(QString::fromLatin1(b.name), b.code);
}

// The lookup is exact and case-sensitive. An unknown name gives 0, which is also the code of
// "ALL", so a caller cannot tell the two apart by the result.
int CGlobalHandler::GetBookType(const QString& name) const {
    return m_bookTypeMap.value(name, 0);
}

// For "ALL" and unlisted codes out keeps its former content, so a caller that reuses a buffer has
// to clear it first. The flag matters for Stop Loss alone.
void CGlobalHandler::BookTypeCode(int bookType, int mitFlag, QByteArray& out) const {
    std::uint16_t id = 0;
    switch (bookType) {
    case BookType::RegularLot:
        id = IDS_BOOK_RL;
        break;
    case BookType::SpecialTerms:
        id = IDS_BOOK_ST;
        break;
    case BookType::StopLoss:
        id = mitFlag == 1 ? IDS_BOOK_MT : IDS_BOOK_SL;
        break;
    case BookType::Negotiated:
        id = IDS_BOOK_NT;
        break;
    case BookType::OddLot:
        id = IDS_BOOK_OL;
        break;
    case BookType::RetailDebt:
        id = IDS_BOOK_RD;
        break;
    case BookType::Auction:
        id = IDS_BOOK_AU;
        break;
    default:
        return;
    }
    out = StringTable::Load(id);
}

// Gives -1 where BookTypeToMarketType gives 0: book type 3 gives 1, 5 gives 2, and both 0 and 9
// give -1.
int CGlobalHandler::MarketTypeOfBookType(short bookType) const {
    // Unlike BookTypeToMarketType, "ALL" (0) has no market type here.
    const int marketType = bookType == BookType::All ? 0 : BookTypeToMarketType(bookType);
    return marketType == 0 ? -1 : marketType;
}

// Book types 0 to 4 share the normal market, while 5, 6 and 7 have markets 2, 3 and 4. AllMarkets
// (9) is not among the cases and gives 0.
int CGlobalHandler::BookTypeToMarketType(int bookType) const {
    switch (bookType) {
    case BookType::All:
    case BookType::RegularLot:
    case BookType::SpecialTerms:
    case BookType::StopLoss:
    case BookType::Negotiated:
        return MarketType::Normal;
    case BookType::OddLot:
        return MarketType::OddLot;
    case BookType::RetailDebt:
        return MarketType::RetailDebt;
    case BookType::Auction:
        return MarketType::Auction;
    default:
        return 0;
    }
}

// Mode 1 has a letter for each status from 1 to 4. Mode 0 gives status 4 the letter of status 1
// and has none for status 2. Unlike BookTypeCode, this method overwrites out in every case.
void CGlobalHandler::MarketStatusLetter(QByteArray& out, int status, int mode) const {
    std::uint16_t id = 0;
    if (mode == 1) {
        switch (status) {
        case 1:
            id = IDS_STATUS1_P;
            break;
        case 2:
            id = IDS_STATUS1_O;
            break;
        case 3:
            id = IDS_STATUS1_S;
            break;
        case 4:
            id = IDS_STATUS1_X;
            break;
        }
    } else if (mode == 0) {
        switch (status) {
        case 1:
        case 4:
            id = IDS_STATUS0_P;
            break;
        case 3:
            id = IDS_STATUS0_S;
            break;
        }
    }
    out = id ? StringTable::Load(id) : QByteArray("");
}

int CGlobalHandler::IsValidMarketIndex(int index) const {
    return index == 0 || index == 1;
}

// Reads fixed positions: two for the day, three for the month, four for the year. "05JAN2024" is
// split into "05", "JAN" and "2024" and joined again with blanks around the month's name. A
// shorter text is left alone, and characters after the ninth are dropped.
void CGlobalHandler::ExpandMonthName(QByteArray& date) const {
    if (date.size() < 9) return;
    QByteArray month = date.mid(2, 3);
    // When the abbreviation gives 0, the three letters stay as they are and only the blanks are
    // added.
    if (const int number = DateText::MonthOfAbbreviation(month.toStdString()))
        month = DateText::MonthName(number);
    date = date.left(2) + ' ' + month + ' ' + date.mid(5, 4);
}

// --- code texts and message boxes ---

int CGlobalHandler::ShowMessage(quint32 parent, std::uint16_t id, unsigned style, int value,
                                const char* suffix) const {
    QString text = FormatWithOneInt(StringTable::Load(id), value);
    // The suffix is added after formatting, so a percent sign in it is shown literally.
    if (suffix) text += QString::fromLatin1(suffix);
    return win::MessageBox(parent, text, QString::fromLatin1(kMessageCaption), style);
}

void CGlobalHandler::EnableDlgItems(QObject* dialog, int first, int last, int flag) const {
    // Both ends of the range are included; with first above last nothing happens.
    for (int id = first; id <= last; ++id)
        win::EnableWindow(win::GetDlgItem(dialog, id), flag != 0);
}

void CGlobalHandler::SetExStyleAndRefresh(QObject* parent, QObject* control,
                                          std::uint32_t bits) const {
    (void)parent;
    if (!control) return;
    // The bits are OR-ed into the stored style, so this method can set style bits but cannot clear
    // them.
    control->setProperty("exStyle", control->property("exStyle").toUInt() | bits);
    const QRect rect = control->property("geometry").toRect();
    // A control without a geometry property yields a default, invalid rectangle; the new style is
    // already stored by then, and only the refresh is skipped.
    if (!rect.isValid()) return;
    // The right and bottom edges move in by one pixel and then back. Writing the same rectangle
    // once would be no change of size for a widget and so would not make it lay itself out again.
    control->setProperty("geometry", rect.adjusted(0, 0, -1, -1));
    control->setProperty("geometry", rect);
}

void CGlobalHandler::Beep() const {
    win::MessageBeep(win::MB_BEEP_DEFAULT);
}

// Codes 1 to 4 come from the string table and 5 to 7 from the fixed letters, so code 6 reads index
// 1 and gives "T". Other codes give an empty text.
QString CGlobalHandler::MarketTypeToText(int code) const {
    if (code >= 1 && code <= 4) return StringTable::LoadString(kMarketLetterIds[code - 1]);
    if (code >= 5 && code <= 7) return QString::fromLatin1(kMoreMarketLetters[code - 5]);
    return {};
}

// Inverts MarketTypeToText by trying its codes in turn, so a change of a letter there carries over
// to this method. The comparison is exact, and the lowest matching code wins.
unsigned char CGlobalHandler::MarketTypeFromText(const QString& text) const {
    for (int code = 1; code <= 7; ++code)
        if (text == MarketTypeToText(code)) return static_cast<unsigned char>(code);
    return MarketType::Unknown;
}

// Accepts the long text or the letter of a market. The "all" row gives 9 rather than the 0 of
// BookType::All, and a text without a match gives -1.
int CGlobalHandler::MarketTypeToBookType(const QString& text) const {
    struct Pair {
        std::uint16_t longId, letterId;
        int bookType;
    };
    static constexpr Pair kPairs[] = {
        {IDS_MKT_ALL, IDS_MKT_ALL_LETTER, BookType::AllMarkets},
        {IDS_MKT_NORMAL, IDS_MKT_NORMAL_LETTER, BookType::RegularLot},
        {IDS_MKT_ODDLOT, IDS_MKT_ODDLOT_LETTER, BookType::OddLot},
        {IDS_MKT_RETDEBT, IDS_MKT_RETDEBT_LETTER, BookType::RetailDebt},
        {IDS_MKT_AUCTION, IDS_MKT_AUCTION_LETTER, BookType::Auction}};
    for (const Pair& p : kPairs)
        if (text == StringTable::LoadString(p.longId) ||
            text == StringTable::LoadString(p.letterId))
            return p.bookType;
    return -1;
}

// Covers fewer types than BookTypeCode: Stop Loss and Negotiated, like unlisted codes, leave out
// unchanged.
void CGlobalHandler::BookTypeToShortText(int bookType, QByteArray& out) const {
    switch (bookType) {
    case BookType::RegularLot:
        out = StringTable::Load(IDS_BOOK_RL);
        break;
    case BookType::SpecialTerms:
        out = StringTable::Load(IDS_BOOK_ST);
        break;
    case BookType::OddLot:
        out = StringTable::Load(IDS_BOOK_OL);
        break;
    case BookType::RetailDebt:
        out = StringTable::Load(IDS_BOOK_RD);
        break;
    case BookType::Auction:
        out = StringTable::Load(IDS_BOOK_AU);
        break;
    default:
        break;
    }
}

char CGlobalHandler::CodeToLetter(int code) const {
    static constexpr char kLetters[] = {'P', 'P', 'C', 'S', 'M', 'F', 'X'}; // codes 1 to 7
    if (code >= 1 && code <= 7) return kLetters[code - 1];
    // Other codes pass through as their low byte, so 65 gives 'A' and 0 gives a NUL character.
    return char(code & 0xFF);
}

QString CGlobalHandler::GetMarketTypeText(int code) const {
    if (code >= 1 && code <= 3) return QString::fromLatin1(kMarketTypeTexts[code - 1]);
    return {};
}

// The inverse of GetMarketTypeText, with 0 for a text outside the list. These texts are a
// different set from the letters of MarketTypeToText, so the two pairs cannot be mixed.
int CGlobalHandler::GetMarketTypeCodeOfText(const QString& text) const {
    for (int code = 1; code <= 3; ++code)
        if (text == QLatin1String(kMarketTypeTexts[code - 1])) return code;
    return 0;
}

void CGlobalHandler::GetColOrderTypeText(int code, QString& text) const {
    switch (code) {
    // Code 0 keeps the caller's text, while an unknown code clears it.
    case 0:
        break;
    case 1:
        text = QStringLiteral("COL");
        break;
    case 2:
        text = QStringLiteral("BOC");
        break;
    case 3:
        text = QStringLiteral("BOC-COL");
        break;
    default:
        text.clear();
        break;
    }
}

QString CGlobalHandler::GetBulkUploadStatusText(int code) const {
    // The limit follows the table's size, so a text added at its end is reachable without a change
    // here.
    constexpr int count = int(std::size(kBulkUploadStatusTexts));
    if (code < 1 || code > count) return {};
    return QString::fromLatin1(kBulkUploadStatusTexts[code - 1]);
}

void CGlobalHandler::GetInstrumentMultiplier(const char* name, double& multiplier) const {
    // The default is set first, so a null or unknown name leaves with 10000000, while "INSTRB"
    // replaces it with 100.
    multiplier = kDefaultInstrumentMultiplier;
    for (const InstrumentMultiplier& g : kGenericInstruments)
        if (name && std::strcmp(name, g.name) == 0) multiplier = g.multiplier;
}

// Gives 0 for the names of the multiplier table and 1 for other names, a null name included.
int CGlobalHandler::IsRealInstrumentName(const char* name) const {
    for (const InstrumentMultiplier& g : kGenericInstruments)
        if (name && std::strcmp(name, g.name) == 0) return 0;
    return 1;
}

void CGlobalHandler::BlankSymbolForType7(int type, char* buffer, int length) const {
    if (type != kInstrumentTypeNoSymbol || !buffer || length <= 0) return;
    // Zeroing comes first so that the bytes after the blanks are NUL: a length of 16 gives ten
    // blanks and six NULs. A length of 10 or less is filled with blanks entirely and holds no
    // terminator.
    std::memset(buffer, 0, size_t(length));
    std::memcpy(buffer, kBlankSymbol, size_t(std::min<int>(length, sizeof kBlankSymbol - 1)));
}

void CGlobalHandler::BlankSymbolTextForType7(int type, QString& text) const {
    if (type == kInstrumentTypeNoSymbol) text = QString::fromLatin1(kBlankSymbol);
}

void CGlobalHandler::ZeroForType7(int type, std::int32_t& value) const {
    if (type == kInstrumentTypeNoSymbol) value = 0;
}

void CGlobalHandler::ClearExpiryForType7(int type, std::int32_t& value) const {
    if (type == kInstrumentTypeNoSymbol) value = 0;
}
