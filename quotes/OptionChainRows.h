#pragma once

// The rows of the options chain grid: one per strike, the call's values left of the strike,
// the put's right of it, and the tokens of both in the row's data slots; and the painting of a
// broadcast the model took into the rows that hold its tokens.

#include <QByteArray>
#include <QString>

#include <cstdint>

class CGGrid;
class COptionChainModel;
struct ContractRecord;
struct StrikeLadder;

namespace ChainRows {

// Row-data slots: the call's token and date, the put's token and date, and the option type of
// each side's contract. A token of 0: no live contract on that side; a type of 0: no contract.
inline constexpr int kCallToken = 0;
inline constexpr int kCallDate = 1;
inline constexpr int kPutToken = 2;
inline constexpr int kPutDate = 3;
inline constexpr int kCallType = 4;
inline constexpr int kPutType = 5;
inline constexpr int kRowDataSlots = 6;
inline constexpr int kEmptyRowCount = 28;

// Fills a strike's row from the contracts' stored values and subscribes each contract. A side
// without a contract, or whose contract is not active, shows "-" and keeps token 0. Nothing is
// written when both are missing.
void FillRow(CGGrid& grid, COptionChainModel& model, int row, int32_t strike,
             const ContractRecord* call, const ContractRecord* put, int decimals);
// One row per strike above 0, ascending, then the index of the chain's asset subscribed. The
// pricing parameters are loaded before the first row with a contract. 0 when there is no
// strike.
int FillRows(CGGrid& grid, COptionChainModel& model, const StrikeLadder& ladder, int32_t underlying,
             int decimals);
// Ends every subscription of the chain and empties the grid to its 28 blank rows.
void Reset(CGGrid& grid, COptionChainModel& model);

// The option type of the contract on a side of the row ("CE", "CA", "PE" or "PA"); a side
// without a contract (or a row that is none) names the European type of its side.
QByteArray OptionTypeOf(const CGGrid& grid, int row, bool call);
// The first row holding the token on either side, and the side's columns; -1 when none.
int FindRow(const CGGrid& grid, int32_t token, bool& call);
// The first row whose strike reads exactly as the text; -1 when none.
int FindStrikeRow(const CGGrid& grid, const QString& strike);
// Paints what the last broadcast the model took changed.
void PaintUpdate(CGGrid& grid, const COptionChainModel& model, int decimals);

} // namespace ChainRows
