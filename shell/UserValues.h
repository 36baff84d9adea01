#pragma once

// The user's saved choices that logon completion spreads into the application data, and how
// their texts are read. Lists inside a value are separated by ';': a field is the text up to
// the next ';', the last field runs to the end of the value. A field taken as a number is read
// as its leading decimal number; an empty or non-numeric field gives 0. A text longer than the
// fixed field it goes to is cut to the field's width less one, so the field always ends in a
// zero byte.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>

namespace UserValues {

// A text field of N bytes: at most N - 1 characters and the terminating zero.
template <int N> struct Text {
    static_assert(N > 1);
    char text[N]{};

    void Set(QByteArrayView value) {
        const qsizetype length = qMin<qsizetype>(value.size(), N - 1);
        for (qsizetype i = 0; i < N; ++i)
            text[i] = i < length ? value[i] : '\0';
    }
    QByteArray Value() const { return QByteArray(text, qstrnlen(text, N)); }
    bool IsEmpty() const { return text[0] == '\0'; }
};

// "Order Entry Default" of a market: the first mode (A) and the second (B).
struct OrderEntryModes {
    int a = 0;
    int b = 0;
};

// "Client Detail" of a market, as the order-entry defaults dialog fills it.
struct ClientDetail {
    std::int32_t number = 0;
    std::int32_t flag = 0; // 0 or 1
    std::int16_t mode = 0; // 0, 1 or 2
    Text<11> text;
    Text<13> text2;
};

// The online backup's options, read at logon (the meaning of each field is the backup's own).
struct OnlineBackupOptions {
    // "OnlBkpContract": seven texts.
    Text<8> contract1;
    Text<7> contract2;
    Text<11> contract3;
    Text<3> contract4;
    Text<12> contract5;
    Text<12> contract6;
    Text<3> contract7;
    // "OnlBkpSaveOptions", by field.
    struct SaveOptions {
        Text<12> text1;
        std::int32_t number2 = 0;
        std::int32_t number2Set = 0; // 1 once field 2 was read
        std::int32_t number3 = 0;
        std::int32_t number4 = 1; // an empty field gives 1
        Text<16> text5;
        std::int32_t number6 = 0;
        QByteArray text7; // of any length
    } save;
    std::int32_t category = 0; // "OnlBkpCategory"
    // "OnlBkpTrade".
    struct Trade {
        std::int32_t ints[5]{};
        double doubles[2]{};
        Text<257> text;
        std::int32_t ints2[2]{};
        Text<15> text2;
    } trade;
    // "OnlBkpOrder".
    struct Order {
        std::int32_t ints[5]{};
        double doubles[2]{};
        Text<272> text;
    } order;
    // "OnlBkpSpread".
    struct Spread {
        std::int32_t value = 0;
        double doubles[2]{};
        Text<272> text;
    } spread;
};

// The leading decimal number of a field (blanks, a sign, digits); 0 when there is none. A
// number beyond the 32-bit range stops at its limit.
std::int32_t LeadingInt(QByteArrayView field);
// The leading floating-point number of a field; 0 when there is none or it is not finite.
double LeadingDouble(QByteArrayView field);
// Exactly `count` fields of a value; missing ones are empty.
QList<QByteArrayView> Fields(QByteArrayView value, int count);

// An on/off option: "0" gives 0, an empty value or "1" gives 1, any other text keeps `current`.
int OptionFlag(QByteArrayView value, int current);
// "Order Entry Default": A from the first character; B from the third when the value is exactly
// three characters long (else B is kept).
void ParseOrderEntryDefault(QByteArrayView value, OrderEntryModes& modes);
// "Client Detail" into a record: number; text (when not empty); mode "1" or "2" (else 0); flag
// "1" (else 0); second text (when not empty, to the end of the value).
void ParseClientDetail(QByteArrayView value, ClientDetail& detail);
// The record as "Client Detail" keeps it: number, text, mode, flag, second text.
QByteArray ClientDetailText(const ClientDetail& detail);
// "Cross Currency Value": "<flag>:<text>"; without ':' the flag is 0 and the text empty.
void ParseCrossCurrency(QByteArrayView value, int& flag, QByteArray& text);

// The online backup's values, each parsed into the block as the backup keeps it. An empty
// save-options value only sets its fourth field's number to 1.
void ParseBackupContract(QByteArrayView value, OnlineBackupOptions& options);
void ParseBackupSaveOptions(QByteArrayView value, OnlineBackupOptions& options);
void ParseBackupTrade(QByteArrayView value, OnlineBackupOptions& options);
void ParseBackupOrder(QByteArrayView value, OnlineBackupOptions& options);
void ParseBackupSpread(QByteArrayView value, OnlineBackupOptions& options);

} // namespace UserValues
