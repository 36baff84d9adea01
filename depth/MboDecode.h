#pragma once

// The decoding of a market-by-order reply (1011) or broadcast (7200) into a view, as the
// market-by-order window and its relay do it.

#include "services/MboRecords.h"

#include <cstdint>
#include <span>

// Fills a view from a message, converting it in place. hostOrder 1: a 1011 arrives in wire
// order; 0: it was built locally and only its order entries are in wire order, after which the
// flag is 1 again. With a key the message is taken only for the key's token, book type and
// auction number. Answers 1 when the view was filled; 0 for another key, a message too short
// for its layout (the view untouched) or a contract the local database does not hold (the
// summary and shown book cleared).
int DecodeMboRecord(std::span<uint8_t> message, MboView* view, int* hostOrder, const MboKey* key);
