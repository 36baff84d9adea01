#pragma once

// The market-watch store file: the rows of a user's market watches of one market as text, kept
// beside the local database so that they survive a database made anew. Line 1 is the tag, a tab
// and the version; then one line per row of six numbers separated by tabs, each line ended by a
// single line feed. Version 101 (written): market-watch number, row, market type, token, second
// token, row flag. Version 100 (read only): a number that is not used, market-watch number, row,
// market type, token, second token; its spread rows (type 5) take row flag 1.
//
// The file comes from outside: it is read within a size limit, a line that is not six numbers
// is skipped and named, and an unknown version ends the reading.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace MarketWatchStoreFile {

inline constexpr char kTag[] = "ZovaPlusMW";
inline constexpr int kVersion = 101;
inline constexpr int kOldVersion = 100;
// Five market watches of 500 rows take some 100 KB; a larger file is not a store file.
inline constexpr qint64 kMaxBytes = 1 << 20;

// One row line as read, before it is checked against the market watches and the contracts.
struct Line {
    int number = 0; // line number in the file, from 1
    int32_t mwNumber = 0;
    int32_t row = 0;
    int32_t marketType = 0;
    int32_t token = 0;
    int32_t secondToken = 0;
    int32_t rowFlag = 0;
};

struct Contents {
    enum Status { Read, OtherTag, BadVersion };
    Status status = OtherTag;
    std::vector<Line> lines;
    std::vector<int> badLines; // lines that are not six numbers
};

Contents Parse(QByteArrayView text);

// The text of a file of version 101 holding the rows.
QByteArray Format(const std::vector<Line>& rows);

// The file of a user's market watches of a market: "\MW-", the user id, the market name and
// ".dat" in the market-watch backup folder.
QString Path(int market, int32_t userId);

} // namespace MarketWatchStoreFile
