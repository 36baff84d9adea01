#pragma once

// Code values of the global handler's book-type, market-type and instrument operations.
namespace BookType {
constexpr int All = 0;
constexpr int RegularLot = 1;
constexpr int SpecialTerms = 2;
constexpr int StopLoss = 3;
constexpr int Negotiated = 4;
constexpr int OddLot = 5;
constexpr int RetailDebt = 6;
constexpr int Auction = 7;
// The book type MarketTypeToBookType gives for "ALL" and "L".
constexpr int AllMarkets = 9;
} // namespace BookType

namespace MarketType {
constexpr int Normal = 1;
constexpr int OddLot = 2;
constexpr int RetailDebt = 3;
constexpr int Auction = 4;
// MarketTypeFromText's answer for a text that names no market type.
constexpr unsigned char Unknown = 255;
} // namespace MarketType

// The instrument type whose contracts carry no symbol and no expiry.
constexpr int kInstrumentTypeNoSymbol = 7;

// Classes of CGlobalHandlerDB::GetInstrumentClass, by instrument id.
namespace InstrumentClass {
constexpr int Cash = 10010;    // ids up to 200
constexpr int Futures = 10011; // 201 to 1000
constexpr int Options = 10012; // above 1000
constexpr int Unknown = 10014; // no instrument record
} // namespace InstrumentClass
