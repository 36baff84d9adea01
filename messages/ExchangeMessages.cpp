// The formatter's families of what the exchange tells everybody or the member: market and
// session status, journal and general messages, security status, turnover alerts, outages,
// the user's sign-on and sign-off, unlock requests, and the limits the member's administrators
// set. Host messages are outside input: every field is read only after the message is found to
// hold it, and text lengths are held to what the message carries.

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SecurityRecords.h"
#include "messages/MessageFormatter.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/SignOnReply.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

using F = MessageFamily;
using SignOn::HostReply;

constexpr int kHeader = SignOn::kHeaderSize;
// The market type of the normal market in order records.
constexpr int16_t kNormalMarketType = 1;

// Header bytes 8-9 of a market-status message: the market the status is of.
enum class StatusMarket : uint8_t { Trading, Exercise, Liquidation };

// Needs at least ten bytes, because sliced() does not check its range; the caller has already
// refused anything under 80. Any pair other than "EX" or "PL" counts as the trading market.
StatusMarket StatusMarketOf(QByteArrayView message) {
    const QByteArrayView two = message.sliced(8, 2);
    if (two == "EX") return StatusMarket::Exercise;
    if (two == "PL") return StatusMarket::Liquidation;
    return StatusMarket::Trading;
}

// The status word of a market type (1 to 4) in the session: the trading statuses are those of
// the system information's first group, the exercise and position-liquidation statuses its
// second and third.
short& StatusWord(CMarketSession& session, StatusMarket market, int type) {
    // The result is a reference into the session, so callers assign through it. The type must
    // already be known to be 1 to 4, since it is used as an index without a check.
    switch (market) {
    case StatusMarket::Exercise:
        return session.m_nMarketStatus[type - 1];
    case StatusMarket::Liquidation:
        // Exercise and liquidation share one array: types 1 to 4 take entries 0 to 3 for exercise
        // and 4 to 7 for liquidation, so liquidation type 3 is entry 6.
        return session.m_nMarketStatus[4 + type - 1];
    case StatusMarket::Trading:
        break;
    }
    return session.m_nTradingStatus[type - 1];
}

// The text of a message: its length word at `lengthAt`, the text after it, held to 239
// characters and to the bytes the message carries.
QByteArrayView TextAt(QByteArrayView message, int lengthAt, int textAt) {
    const HostReply m(message);
    // Yields an empty view when the message ends before the length word or before the text, so
    // callers need no check of their own. The view points into the message and must not outlive
    // it.
    if (!m.Has(lengthAt + 2) || !m.Has(textAt)) return {};
    // The length is a signed word: a negative one becomes 0 here, which keeps sliced() from being
    // given a negative count.
    const int length = std::clamp<int>(m.I16(lengthAt), 0, CMessageFormatterBase::kMaxTextLength);
    // The second bound is what the message still carries: with the text at 80, a 100-byte message
    // that claims 50 characters gives 20.
    return message.sliced(textAt, std::min<qsizetype>(length, message.size() - textAt));
}

// Tests the top bit of the flag byte, so 0x80 is shown and 0x7F is not. A message that ends before
// the flag counts as not shown.
bool Shown(QByteArrayView message, int flagAt) {
    return message.size() > flagAt && (uint8_t(message[flagAt]) & 0x80);
}

// Only writes the log line with the message code. Clearing the flags and returning are left to the
// caller.
void ExchangeMessagesRefuse(QByteArrayView message, const char* why) {
    gHandler.WriteApplicationLog(QByteArray("Message ") +
                                 QByteArray::number(HostReply(message).Code()) +
                                 " refused: " + why);
}

// A message shorter than `end` is refused whole: logged, neither shown nor stored.
bool RefusedShort(QByteArrayView message, int end, MessageFlags& flags) {
    // On true the caller must return at once: the fixed offsets it reads next are sliced without
    // further checks and rely on this test.
    if (HostReply(message).Has(end)) return false;
    ExchangeMessagesRefuse(message, "too short");
    flags = 0;
    return true;
}

void ResetSecurityFlag(int16_t value, int market) {
    if (gLocalDB) gLocalDB->ResetSecurityFlag(value, market);
}

} // namespace

// Fills the record's search fields first, then the text, then the session's status words. A
// message without the shown bit still leaves its contract fields in the record, but returns before
// the text, the post-close update and the session are touched.
void CMessageFormatter::FormatMarketStatus(QByteArrayView message, MessageRecord& record,
                                           MessageFlags& flags) {
    constexpr int kEnd = 80;
    const HostReply m(message);
    if (RefusedShort(message, kEnd, flags)) return;
    SetFieldText(record.symbol, TrimmedRight(message.sliced(50, 10)));
    SetFieldText(record.instrument, TrimmedRight(message.sliced(44, 6)));
    SetFieldText(record.optionType, TrimmedRight(message.sliced(70, 2)));
    record.expiry = m.I32(62);
    record.strike = m.I32(66);
    SetFieldText(record.category, QByteArrayView("SYS"));
    record.lineCount = 1;
    if (!Shown(message, 76)) {
        flags = 0;
        return;
    }
    WritePrefix(record, message, F::MarketStatus);
    CutIntoLines(record, 0, TextAt(message, 78, kEnd), 0, false);
    const int16_t code = m.Code();
    // Comes before the message-area test below, so the post-close update of the orders does not
    // depend on that area being ready.
    if (code == 6585 && gLocalDB)
        gLocalDB->UpdateOrderLDBForPostClose(
            reinterpret_cast<const MessageHeader*>(message.data()));
    // For these three codes the record counts one line, whatever the cutting of the text made of
    // it.
    if (code == 6511 || code == 6521 || code == 6522) record.lineCount = 1;

    CMarketSession& session = gApp.m_Sessions[m_nMarket];
    // From here on only session state and the beep are at stake; the record is already complete.
    if (!session.m_bMessageAreaReady) return;
    const int type = m.I16(74);
    const StatusMarket market = StatusMarketOf(message);
    switch (code) {
    case 6511:
    case 6521: {
        const short value = code == 6511 ? 1 : 2;
        // Type 5 stands for all four market types and sets the trading words only, whatever market
        // the header names. Types outside 1 to 5 change nothing, which also keeps the index in
        // range. Example: code 6511, type 3, header "PL" writes 1 to m_nMarketStatus[6].
        if (type == 5) {
            for (int t = 1; t <= 4; ++t)
                StatusWord(session, StatusMarket::Trading, t) = value;
        } else if (type >= 1 && type <= 4) {
            StatusWord(session, market, type) = value;
        }
        // Code 6521 shares this case but does not reset the flag, nor does a 6511 for the exercise
        // or liquidation market unless its type is 5.
        if (code == 6511 && ((type == 1 && market == StatusMarket::Trading) || type == 5))
            ResetSecurityFlag(2, m_nMarket);
        // In Win32, -1 asks for the plain beep rather than one of the system sounds.
        win::MessageBeep(win::UINT(-1));
        break;
    }
    case 6522:
        // Only type 1 changes the status and resets the flag; the beep below sounds for the other
        // types too.
        if (type == 1) {
            session.m_nTradingStatus[0] = 4;
            ResetSecurityFlag(2, m_nMarket);
        }
        win::MessageBeep(win::UINT(-1));
        break;
    case 6531:
        ResetSecurityFlag(1, m_nMarket);
        // The first trading word takes 0 here, 1 from code 6511, 2 from 6521, 3 from 6571 and 4
        // from 6522.
        session.m_nTradingStatus[0] = 0;
        break;
    case 6571:
        session.m_nTradingStatus[0] = 3;
        // The pre-open's end is the day's first: yesterday's market pictures go, once.
        if (gLocalDB) gLocalDB->ReinitCommonFilesOnce(m_nMarket);
        break;
    default:
        break;
    }
}

// The record's member, category and code are filled before the message is filtered, so they are
// set even when the flags are cleared and no text is written.
void CMessageFormatter::FormatJournalMessage(QByteArrayView message, MessageRecord& record,
                                             MessageFlags& flags) {
    constexpr int kEnd = 80;
    const HostReply m(message);
    if (RefusedShort(message, kEnd, flags)) return;
    const QByteArrayView member = message.sliced(42, 5);
    SetFieldText(record.member, TrimmedRight(member));
    // Header bytes 8-9 equal to "SS" override the category; otherwise the three characters after
    // the member field are taken as they are.
    SetFieldText(record.category,
                 message.sliced(8, 2) == "SS" ? QByteArrayView("CMS") : message.sliced(47, 3));
    record.transCode = m.Code();
    record.lineCount = 1;
    const CMarketSession& session = gApp.m_Sessions[m_nMarket];
    const int branch = m.I16(40);
    // A member field that starts with a blank addresses everybody. Otherwise both sides are
    // compared without trailing blanks, so "ABC  " matches "ABC". Branch 0 below likewise means
    // every branch.
    const bool forMember =
        member[0] == ' ' || TrimmedRight(member) == TrimmedFieldText(session.m_szMemberId);
    if (!Shown(message, 76) || !forMember || (branch != 0 && branch != session.m_nBranch)) {
        flags = 0;
        return;
    }
    WritePrefix(record, message, F::JournalMessage);
    CutIntoLines(record, 0, TextAt(message, 78, kEnd), 0, false);
}

// The fixed part is two bytes longer than that of the market status: the flag is at 78, the length
// word at 80 and the text at 82.
void CMessageFormatter::FormatSecurityStatus(QByteArrayView message, MessageRecord& record,
                                             MessageFlags& flags) {
    constexpr int kEnd = 82;
    if (RefusedShort(message, kEnd, flags)) return;
    SetFieldText(record.symbol, TrimmedRight(message.sliced(50, 10)));
    SetFieldText(record.series, QByteArrayView("GS"));
    SetFieldText(record.category, message.sliced(75, 3));
    record.lineCount = 1;
    if (!Shown(message, 78)) {
        flags = 0;
        return;
    }
    // The contract's new status letter is stored by the inquiry store from the same
    // broadcast; here it is only told.
    WritePrefix(record, message, F::SecurityStatus);
    CutIntoLines(record, 0, TextAt(message, 80, kEnd), 0, false);
}

// The prefix, symbol and series are written before the member is compared, so a message for
// another member leaves a partly filled record; the cleared flags are what mark it as not for this
// user.
void CMessageFormatter::FormatTurnoverAlert(QByteArrayView message, MessageRecord& record,
                                            MessageFlags& flags) {
    constexpr int kEnd = 64;
    const HostReply m(message);
    if (RefusedShort(message, kEnd, flags)) return;
    SetFieldText(record.category, QByteArrayView("NCC"));
    record.logTime = m.LogTime();
    record.transCode = m.Code();
    record.lineCount = 1;
    WritePrefix(record, message, F::TurnoverAlert);
    RecordLines out(record);
    out << '\t';
    SetFieldText(record.symbol, TrimmedRight(message.sliced(52, 10)));
    SetFieldText(record.series, message.sliced(62, 2));
    CMarketSession& session = gApp.m_Sessions[m_nMarket];
    const QByteArrayView member = message.sliced(40, 5);
    // The members are compared as numbers, not as text as in the journal messages.
    if (TextNumber(member) != TextNumber(TrimmedFieldText(session.m_szMemberId))) {
        flags = 0;
        return;
    }
    out << member;
    // A reactivation returns before the word at 50 is looked at, since that word only tells a
    // warning from a deactivation.
    if (m.Code() == 9011) {
        out << StringTable::Load(IDS_MSG_REACTIVATED);
        session.m_cSignOnByte = 'A';
        return;
    }
    // 1 only warns, 2 also marks the session 'D', which code 9011 turns back to 'A'. Any other
    // value leaves a line that ends with the member.
    switch (m.I16(50)) {
    case 1:
        out << StringTable::Load(IDS_MSG_TURNOVER_WARNING);
        break;
    case 2:
        out << StringTable::Load(IDS_MSG_TURNOVER_DEACTIVATED);
        session.m_cSignOnByte = 'D';
        break;
    default:
        break;
    }
}

// Takes no flags, so a short message is not refused: the record keeps its prefix and category and
// simply has no outage text.
void CMessageFormatter::FormatOutage(QByteArrayView message, MessageRecord& record) {
    const HostReply m(message);
    WritePrefix(record, message, F::Outage);
    SetFieldText(record.category, QByteArrayView("SYS"));
    record.lineCount = 1;
    if (!m.Has(44)) return;
    RecordLines out(record);
    if (m.I16(42) == 1) out << "Start of the outage - CD";
    if (m.I16(42) == 0) out << "End of the outage - CD";
}

void CMessageFormatter::FormatGeneralMessage(QByteArrayView message, MessageRecord& record,
                                             MessageFlags& flags) {
    constexpr int kEnd = 50;
    const HostReply m(message);
    if (RefusedShort(message, kEnd, flags)) return;
    SetFieldText(record.category, TrimmedRight(message.sliced(44, 3)));
    record.transCode = m.Code();
    record.lineCount = 1;
    WritePrefix(record, message, F::GeneralMessage);
    // The two blanks go in ahead of the text, so they must be written before it is cut into lines.
    RecordLines(record) << "  ";
    CutIntoLines(record, 0, TextAt(message, 48, kEnd), 0, false);
}

// Writes one line built around the session's slip text: the control sign-on text goes before it,
// the sign-on and sign-off texts after it. A sign-on whose header carries an expiry gets two more
// lines.
void CMessageFormatter::FormatSignOnOff(QByteArrayView message, MessageRecord& record) {
    const HostReply m(message);
    const int16_t code = m.Code();
    SetFieldText(record.category, QByteArrayView("OTH"));
    record.lineCount = 1;
    WritePrefix(record, message, F::SignOnOff);
    const CMarketSession& user = gApp.m_Sessions[kMarket];
    RecordLines out(record);
    if (code == 2311) out << StringTable::Load(IDS_MSG_CONTROL_SIGNED_ON);
    out << TrimmedFieldText(user.m_szSlipText);
    if (code == 2301) out << StringTable::Load(IDS_MSG_SIGNED_ON);
    if (code == 2321) out << StringTable::Load(IDS_MSG_SIGNED_OFF);
    // The password's expiry: the low half of header bytes 14-21, a host time; 0 none.
    if (code != 2301 || !m.HasHeader()) return;
    // Read only after HasHeader() has held, because this function, unlike its neighbours, has no
    // length check at its start.
    const int32_t expiry = m.I32(18);
    if (expiry == 0) return;
    QByteArray date;
    gHandler.FormatHostDate(expiry, date);
    RecordLines(record, 1) << "\t\t\t     Attention: User " << QByteArray::number(user.m_nUserId)
                           << ", Your Password shall expire on " << date << ".";
    RecordLines(record, 2) << "\t\t\t\t     Kindly change it to avoid any login issue on " << date
                           << ".";
    // Raised only once both notice lines are written; a sign-on without an expiry keeps the count
    // of 1 set above.
    record.lineCount = 3;
}

void CMessageFormatter::FormatUnlockRequest(QByteArrayView message, MessageRecord& record,
                                            MessageFlags& flags) {
    const HostReply m(message);
    const int16_t error = m.ErrorCode();
    // The two error codes drop the message without a log line, while a message too short for the
    // user number at 40-43 is dropped and logged.
    if (error == 16810 || error == 16811 || !m.Has(44)) {
        if (!m.Has(44)) ExchangeMessagesRefuse(message, "too short");
        flags = 0;
        return;
    }
    const int16_t code = m.Code();
    record.lineCount = 1;
    record.logTime = m.LogTime();
    WritePrefix(record, message, F::UnlockRequest);
    // Any code other than 5428 and 5483 is reported as a rejection, so a new code routed here
    // needs its own case.
    RecordLines(record) << "User " << QByteArray::number(m.I32(40)) << "  Unlock request "
                        << (code == 5428   ? "Requested."
                            : code == 5483 ? "Approved."
                                           : "Rejected.")
                        << '\t';
}

void CMessageFormatter::StoreSecurityStatusList(QByteArrayView message) {
    constexpr int kEntrySize = 12;
    const HostReply m(message);
    // A negative count means the message claims more entries than it carries. The list is then
    // refused whole, so no part of it reaches the database.
    const int count = m.Count(kEntrySize);
    if (count < 0) {
        ExchangeMessagesRefuse(message, "its entry count overstates the message");
        return;
    }
    std::vector<SecurityStatusEntry> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int at = SignOn::kListStart + i * kEntrySize;
        // An entry is a 4-byte token and four 2-byte statuses, 12 bytes in all. Entry 2 starts 24
        // bytes into the list, with its statuses at 28, 30, 32 and 34.
        list[size_t(i)].token = m.I32(at);
        for (int s = 0; s < 4; ++s)
            list[size_t(i)].status[s] = m.I16(at + 4 + 2 * s);
    }
    if (gLocalDB && !list.empty()) gLocalDB->UpdateSecurityStatusBcast(list);
}

void CMessageFormatter::StoreTokenUpdate(QByteArrayView message) {
    constexpr int kToken = 52, kValue = 56;
    const HostReply m(message);
    // The value is the last field read, so a message of 60 bytes holds the token at 52 as well.
    if (!m.Has(kValue + 4)) {
        ExchangeMessagesRefuse(message, "too short");
        return;
    }
    // The contract opened: its security record says so, and its current at-the-opening orders
    // of the normal market take the value.
    if (gLocalDB)
        gLocalDB->UpdateSecOrdFlags(m.I32(kToken), kNormalMarketType, LatestStatus::kCurrent,
                                    m.I32(kValue), m_nMarket);
}

namespace {

// A mark, not an amount: it is compared with == , which works because -1.0 is exact in a double.
// It must be tested before a limit is printed or summed.
constexpr double kUnlimited = -1.0;

// A limit in units of 1e-7 rupee as lakhs: "Rs.", the blanks, the amount and "lakhs.".
QByteArray Lakhs(double value, const char* blanks) {
    // A lakh is 100,000 rupees, so the factor is 1e-7 times 1e-5. Example: 2.5e13 units are
    // 2,500,000 rupees and print as 25.00, padded to ten characters.
    return "Rs." + QByteArray(blanks) + Printed("%10.2f", value * 1e-12) + " lakhs.";
}

// The eight bytes are read as an integer and their bits copied into the double, as a cast of the
// number would convert its value instead. The caller must have checked that the message reaches at
// + 8.
double DoubleAt(const HostReply& m, int at) {
    const quint64 bits = m.U64(at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// One routine serves both messages: code 5731 uses the user layout, any other code the branch
// layout. It writes a line per limit, then may tighten the session's own value limit.
void CMessageFormatter::FormatValueLimits(QByteArrayView message, MessageRecord& record,
                                          MessageFlags& flags) {
    struct Layout {
        int idAt;
        int end;
        int limitAt[4];
        StringId texts[4];
    };
    // Each end is the last limit's offset plus its eight bytes: 112 + 8 here, 184 + 8 for the
    // user. The branch number is a 16-bit word, the user number a 32-bit one, and the read below
    // follows that.
    static constexpr Layout kBranch{70,
                                    120,
                                    {72, 80, 104, 112},
                                    {IDS_LMT_BRANCH_FUT_BUY, IDS_LMT_BRANCH_FUT_SELL,
                                     IDS_LMT_BRANCH_OPT_BUY, IDS_LMT_BRANCH_OPT_SELL}};
    static constexpr Layout kUser{
        74,
        192,
        {112, 120, 176, 184},
        {IDS_LMT_USER_FUT_BUY, IDS_LMT_USER_FUT_SELL, IDS_LMT_USER_OPT_BUY, IDS_LMT_USER_OPT_SELL}};
    const HostReply m(message);
    const bool user = m.Code() == 5731;
    const Layout& layout = user ? kUser : kBranch;
    // A reply with an error code is dropped silently; only a short one is logged.
    if (m.ErrorCode() != 0 || !m.Has(layout.end)) {
        if (!m.Has(layout.end)) ExchangeMessagesRefuse(message, "too short");
        flags = 0;
        return;
    }
    SetFieldText(record.category, QByteArrayView("SPD"));
    record.logTime = m.LogTime();
    record.lineCount = 4;
    WritePrefix(record, message, user ? F::UserLimits : F::BranchLimits);
    const int id = user ? m.I32(layout.idAt) : m.I16(layout.idAt);
    double limits[4];
    for (int i = 0; i < 4; ++i) {
        limits[i] = DoubleAt(m, layout.limitAt[i]);
        RecordLines out(record, i);
        // The first line already starts with the prefix, so only the following three are indented.
        if (i > 0) out << '\t';
        out << StringTable::Load(layout.texts[i]) << "  " << QByteArray::number(id) << ' '
            << StringTable::Load(IDS_LMT_SET_TO) << ' '
            << (limits[i] == kUnlimited ? StringTable::Load(IDS_LMT_UNLIMITED)
                                        : Lakhs(limits[i], "  "));
    }
    // One unlimited part makes the sum meaningless, as its -1 would be added like an amount, so
    // the session stays as it is.
    if (!user || std::find(std::begin(limits), std::end(limits), kUnlimited) != std::end(limits))
        return;
    CMarketSession& session = gApp.m_Sessions[kMarket];
    // Limits of another user, or those that arrive during a download, are shown but do not change
    // the session.
    if (id != session.m_nUserId || m_bDownloading) return;
    // The user's own limits: the sum bounds the order value limit the order checks read.
    const double sum = limits[0] + limits[1] + limits[2] + limits[3];
    double& quantityLimit = session.m_dLimitValues[0];
    double& valueLimit = session.m_dLimitValues[1];
    // With both limits unlimited, the sum becomes the value limit and the quantity limit goes to
    // 0. Otherwise the value limit can only fall: 5e13 against a sum of 4e13 becomes 4e13, and a
    // sum of 6e13 leaves it alone.
    if (quantityLimit == kUnlimited && valueLimit == kUnlimited) {
        valueLimit = sum;
        quantityLimit = 0;
    } else {
        valueLimit = std::min(valueLimit, sum);
    }
}

void CMessageFormatter::FormatDealerLimits(QByteArrayView message, MessageRecord& record,
                                           MessageFlags& flags) {
    const HostReply m(message);
    SetFieldText(record.category, QByteArrayView("SPD"));
    record.logTime = m.LogTime();
    record.lineCount = 1;
    const bool spread = m.Code() == 5772;
    WritePrefix(record, message, spread ? F::DealerSpreadLimits : F::DealerLimits);
    RecordLines out(record);
    // Errors are looked at before the length, so a rejection too short to carry limits is still
    // shown with its text. These cases return without touching the flags.
    switch (m.ErrorCode()) {
    case 16602:
        out << "The value lmt exceeds the lmt set by CM.";
        return;
    case 16052:
        out << "Function Not Available";
        return;
    case 16001:
        out << "Invalid User";
        return;
    case 16273:
        out << "not found.";
        return;
    default:
        break;
    }
    // 66 is the end of the value, eight bytes at 58; the quantity, also a double, lies just before
    // it at 50.
    if (RefusedShort(message, 66, flags)) return;
    out << StringTable::Load(spread ? IDS_LMT_DEALER_SPREAD_VALUE : IDS_LMT_DEALER_VALUE) << ' '
        << StringTable::Load(IDS_LMT_DEALER_QTY) << ' ' << QByteArray::number(m.I32(46)) << ' '
        << StringTable::Load(IDS_LMT_DEALER_SET_TO) << ' ';
    const double value = DoubleAt(m, 58);
    // An unlimited value is told by a single text, and the quantity at 50 is then not printed.
    if (value == kUnlimited)
        out << StringTable::Load(IDS_LMT_DEALER_UNLIMITED);
    else
        out << Lakhs(value, " ") << ' ' << StringTable::Load(IDS_LMT_DEALER_AND) << ' '
            << Printed("%.0f", DoubleAt(m, 50)) << ' '
            << StringTable::Load(IDS_LMT_DEALER_RESPECTIVELY);
    out << '\t';
}
