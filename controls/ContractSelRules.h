#pragma once

// The decisions of the contract-selection dialogs and pages, apart from their widgets: which
// instruments and option types the lists offer, which contract fields an instrument enables,
// the keystroke rules of the strike and expiry fields, and the fields of a selected contract.

#include "localdb/InstrumentRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct ContractDescriptor;
class QLabel;
class QTreeWidget;
struct ContractRecord;

// Control ids of the contract fields in the templates of the contract dialogs and pages.
namespace ContractCtl {
inline constexpr int MarketType = 1034;
inline constexpr int Instrument = 1047; // item data: the instrument id
inline constexpr int Symbol = 1040;
inline constexpr int Series = 1041;
inline constexpr int Expiry = 1042;
inline constexpr int Strike = 1043;
inline constexpr int OptionType = 1044;
inline constexpr int SecurityName = 1127;
} // namespace ContractCtl

// Fill flags of the instrument, option-type and market-type lists.
namespace ContractFill {
inline constexpr uint32_t All = 0x01; // an "ALL" entry first (item data 0)
inline constexpr uint32_t Cash = 0x02;
inline constexpr uint32_t Futures = 0x04;
inline constexpr uint32_t Options = 0x08;
inline constexpr uint32_t NoSelection = 0x10;
inline constexpr uint32_t EmptyAll = 0x20;   // with All: the first entry is empty
inline constexpr uint32_t EquityOnly = 0x40; // cash, but only "EQUITY"
// The type mask bit of the market-type list that offers "NORMAL".
inline constexpr uint32_t NormalMarket = 0x02;
} // namespace ContractFill

namespace ContractSel {

struct InstrumentItem {
    QString name;
    int16_t id;
};

// The instrument list's entries from the local database's list. full: every fill flag counts
// (the "ALL" entry, "EQUITY" only); otherwise only the three classes do.
std::vector<InstrumentItem> InstrumentItems(const std::vector<InstrumentRecord>& list,
                                            uint32_t flags, bool full);
// "CA", "CE", "PA", "PE", with "ALL" first when asked.
QStringList OptionTypeItems(bool all);

// The contract fields an instrument id (0: none or "ALL", -1: nothing selected) enables.
struct FieldStates {
    bool symbol, series, expiry, strike, optionType;
};
FieldStates EnabledFields(int instrumentId);

// The strike field takes at most 3 integer digits before a '.' and 7 decimals. The page's
// variant refuses the eighth character after a '.' at position 0 or 1.
enum class StrikeRule { Dialog, Page };
// Checks the text after a change with the caret behind the character just typed; a refused
// character is taken out again. True when the text changed.
bool CheckStrikeText(QString& text, int& caret, StrikeRule rule);
// The expiry field: two digits of the day, three letters of the month, four digits of the
// year, nine characters at most.
bool CheckDateText(QString& text, int& caret);

// The texts of a selected contract.
struct DescriptorFields {
    QString marketType, instrument, symbol, expiry, strike, optionType;
};
DescriptorFields ReadDescriptor(const ContractDescriptor& descriptor);

// The texts of a contract's columns in the contract lists: instrument, symbol, series (empty
// for "XX"), expiry "DDMMMYYYY" (empty for -1), strike with the symbol's decimals in the given
// printf width (empty for -1), option type (empty for "XX").
struct ContractColumns {
    QString instrument, symbol, series, expiry, strike, optionType;
};
ContractColumns ContractColumnTexts(const ContractRecord& contract, int strikeWidth);

// A contract list being filled: emptied and left unpainted, a wait cursor and "Please Wait"
// meanwhile; at the end painted once, focused, and "No records found." when it stayed empty.
void BeginContractListing(QTreeWidget* list, QLabel* status);
void EndContractListing(QTreeWidget* list, QLabel* status);

// The host time of an expiry text at 14:30:00 (upper case or not); -1 when it is no date.
int64_t ExpiryHostTime(const QString& text);

} // namespace ContractSel
