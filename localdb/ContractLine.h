#pragma once

// The line images of the contract master file ("cd_contract.txt") and of a capital-market
// security line, and where each field of a contract line lies in its image. An image is
// blank-filled; each text field is ended by a NUL, a one-character field is the character alone.

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)

// 512 columns and two blanks after them: the symbol (field 4) takes columns 503 to 512 and its
// NUL the last byte.
struct ContractLine {
    char text[514];
};
static_assert(sizeof(ContractLine) == 514);

// A capital-market security line: the delete flag at column 307, the face value from 308.
struct SecurityLine {
    char text[320];
};

#pragma pack(pop)

// Where a field of a master line goes in its image: its column and its width in characters.
// A text field is followed by its NUL; a one-character field (width 0 here) takes the field's
// first character and no NUL.
struct LineSlot {
    int16_t column;
    int16_t width;
};
inline constexpr int16_t kOneCharacter = 0;

// The 69 fields of a contract line, in field order (field 1 first).
inline constexpr std::array<LineSlot, 69> kContractSlots{{
    {0, 6},    {7, 6},    {14, 6},   {503, 10}, {32, 2},   {35, 2},   {38, 10},  {49, 10},
    {60, 2},   {63, 0},   {64, 6},   {71, 1},   {73, 1},   {75, 4},   {80, 1},   {82, 0},
    {83, 0},   {84, 1},   {86, 0},   {87, 0},   {88, 1},   {90, 0},   {91, 0},   {92, 1},
    {94, 0},   {95, 0},   {96, 10},  {107, 10}, {118, 10}, {129, 9},  {139, 9},  {149, 9},
    {159, 9},  {169, 20}, {190, 20}, {211, 20}, {232, 10}, {243, 10}, {254, 10}, {265, 10},
    {276, 10}, {287, 10}, {298, 10}, {309, 10}, {320, 10}, {331, 10}, {342, 10}, {353, 10},
    {364, 10}, {375, 10}, {386, 6},  {393, 6},  {400, 12}, {413, 25}, {439, 0},  {440, 0},
    {441, 0},  {442, 0},  {443, 24}, {468, 0},  {469, 0},  {470, 0},  {471, 0},  {472, 0},
    {473, 0},  {474, 9},  {484, 6},  {491, 10}, {502, 0},
}};

// Columns of a contract line image that the upload and the loader read.
namespace ContractColumn {
inline constexpr int kToken = 0;
inline constexpr int kSymbol = 21; // field 4 again, trailing blanks removed
inline constexpr int kSymbolWidth = 10;
inline constexpr int kSeries = 32;
inline constexpr int kCouponRate = 75;
inline constexpr int kAssetKind = 92; // field 24: "2" marks a government-security asset
inline constexpr int kMaturityDate = 118;
inline constexpr int kUpdateTime = 353;
inline constexpr int kDeleteFlag = 502;
} // namespace ContractColumn

// The widths of a contract line's fields by column, the symbol copy included; -1 where no field
// begins.
inline constexpr std::array<int16_t, sizeof(ContractLine)> kContractWidths = [] {
    std::array<int16_t, sizeof(ContractLine)> widths{};
    widths.fill(-1);
    for (const LineSlot& s : kContractSlots)
        widths[size_t(s.column)] = s.width;
    widths[ContractColumn::kSymbol] = ContractColumn::kSymbolWidth;
    return widths;
}();

// The text of the field at a column of a line image: up to its NUL, at most `width`
// characters (a field missing from a short line is blank and has no NUL).
inline QByteArrayView ImageText(const char* image, size_t size, int column, int width) {
    const size_t room = std::min(size - size_t(column), size_t(width));
    return QByteArrayView(image + column, qsizetype(strnlen(image + column, room)));
}

// The text of the contract line's field that begins at `column`.
inline QByteArrayView ContractText(const ContractLine& line, int column) {
    const int width = kContractWidths[size_t(column)];
    return ImageText(line.text, sizeof line.text, column, width == kOneCharacter ? 1 : width);
}
