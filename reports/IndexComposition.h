#pragma once

// The index composition that both markets' index reports list under their index lines: the
// sub-sector values of the index packets 1839 kept in the common database's store of
// industries, sectors and sub-sectors, and the listing read back from it.

#include <QByteArray>
#include <QByteArrayView>

#include <utility>
#include <vector>

// An index sub-packet (1837, 1838 or 1839) of the market indices: 1839's sub-sectors go into the
// store; 1837 and 1838 are only checked. False, with nothing stored, for another code, a packet
// too short for its fixed part or one whose record count goes past its end.
bool StoreIndexSubPacket(QByteArrayView packet);

// One line of the listing: its texts at their columns.
using IndexListingLine = std::vector<std::pair<int, QByteArray>>;
// The store in key order: each industry (name at 8, its four values at 40, 50, 60, 70), its
// sectors (name at 15, value at 70), each followed by its sub-sectors (name at 20, value at 70);
// values in hundredths shown "%10.2f".
std::vector<IndexListingLine> ReadIndexListing();
