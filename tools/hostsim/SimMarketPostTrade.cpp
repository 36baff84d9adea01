// The market's business after the trade: the exercise and position-liquidation requests with
// their inquiries, the give-up trades of the day with their approval, and the lines of the state
// file that keep them.

#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimMarketLayout.h"

#include <algorithm>

using namespace SimMarketLayout;

namespace {

// An exercise or position-liquidation request and its answers, offsets from its start.
namespace ExPl {
constexpr int kSize = kExPlSize;
constexpr int kReason = 40;
constexpr int kToken = 42;
constexpr int kKind = 74;
constexpr int kNumber = 76;
constexpr int kAccount = 86;
constexpr int kQuantity = 96;
constexpr int kProClient = 100;
constexpr int kChoice = 102;
constexpr int kEntryTime = 104;
constexpr int kBranch = 108;
constexpr int kUser = 110;
constexpr int kMember = 112;
constexpr int kRemarks = 117;
constexpr int kParticipant = 147;
constexpr int kExercise = 1;
constexpr int kPageRows = 5; // rows of an inquiry's page
// Refusals and the items they name.
constexpr int kUserNotFound = 16042, kCannotCancel = 16344, kCannotModify = 16346;
constexpr int kNotAllowed = 16500;
constexpr int kItemExercise = 2, kItemPosLiq = 3, kItemSecurity = 5;
} // namespace ExPl

bool Cancelled(const QByteArray& activity) {
    return SimWire::Code(activity) == 4010;
}

// The rows of an inquiry's page from the keys of what qualifies (rising): the first page ('F'),
// those after the key ('D', 'E') or those before it ('U', 'H').
QList<qsizetype> ExPlPage(const QList<qint32>& keys, char direction, qint32 key) {
    QList<qsizetype> page;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const bool before = direction == 'U' || direction == 'H';
        if (before ? keys[i] < key : (direction != 'D' && direction != 'E') || keys[i] > key)
            page.append(i);
    }
    const bool before = direction == 'U' || direction == 'H';
    return before ? page.mid(std::max<qsizetype>(0, page.size() - ExPl::kPageRows))
                  : page.mid(0, ExPl::kPageRows);
}

// The party an inquiry selects: 1 the member's own (proprietary) requests, 2 its clients', 3 one
// account's, anything else every request.
bool PartyAnswers(int party, const QByteArray& account, const QByteArray& request) {
    constexpr int kPro = 2;
    const bool pro = Get16(request, ExPl::kProClient) == kPro;
    if (party == 1) return pro;
    if (party == 2) return !pro;
    if (party == 3) return SimWire::Text(request, ExPl::kAccount, 10) == account;
    return true;
}

// A give-up trade, offsets from its start.
namespace Gvu {
constexpr int kSize = 210;
constexpr int kOrder = 40;
constexpr int kBroker = 48;
constexpr int kSide = 68;
constexpr int kTrade = 96;
constexpr int kQuantity = 100;
constexpr int kPrice = 104;
constexpr int kTime = 114;
constexpr int kContract = 136; // instrument, symbol, expiry, strike, option type
constexpr int kCaLevel = 162;
constexpr int kOpenClose = 164;
constexpr int kBookType = 166;
constexpr int kParticipant = 182;
constexpr int kCover = 206;
constexpr int kFlag = 208;
// The approval and its confirmation.
constexpr int kResultSize = 122;
constexpr int kResultOrder = 42, kResultTrade = 50;
constexpr int kFirstSequence = 1101; // of the day's messages' first part
constexpr char kGivingMember[] = "ZOVA2";
} // namespace Gvu

} // namespace
// --- exercise and position liquidation ---

void SimMarket::ExPlRequest(const QByteArray& request, qint32 now, const Reply& reply) {
    using namespace ExPl;
    const int code = SimWire::Code(request);
    const int confirmed = code + 2; // 4002, 4007, 4010
    QByteArray m = request.left(kSize).leftJustified(kSize, '\0');
    const auto refuse = [&](int error, int item) {
        QByteArray r = Answered(m, confirmed, now, error);
        Put16(r, kReason, item);
        reply(r);
    };
    const int kind = Get16(m, kKind);
    const int item = kind == kExercise ? kItemExercise : kItemPosLiq;
    const auto user = m_logon->Users().constFind(Get16(m, kUser));
    if (user == m_logon->Users().cend() || user->member.toLatin1() != SimWire::Text(m, kMember, 5))
        return refuse(kUserNotFound, item);
    const qint32 token = Get32(m, kToken);
    const auto contract = std::find_if(m_contracts.cbegin(), m_contracts.cend(),
                                       [token](const auto& c) { return c.token == token; });
    // What the request stands on: a contract of the market, for an exercise an option; for a
    // change, the latest version of an outstanding request of its member and kind.
    qsizetype latest = -1;
    for (qsizetype i = 0; i < m_exPl.size(); ++i)
        if (GetDouble(m_exPl[i], kNumber) == GetDouble(m, kNumber) &&
            Get16(m_exPl[i], kKind) == kind &&
            SimWire::Text(m_exPl[i], kMember, 5) == SimWire::Text(m, kMember, 5))
            latest = i;
    if (code == 4000) {
        if (contract == m_contracts.cend()) return refuse(kNotFound, kItemSecurity);
        if (kind == kExercise && !contract->IsOption()) return refuse(kNotAllowed, item);
        m_lastExPlNumber += 1;
        Keep(Record("exercise", {m_lastExPlNumber}));
        PutDouble(m, kNumber, m_lastExPlNumber);
    } else if (latest < 0 || Cancelled(m_exPl[latest])) {
        return refuse(code == 4005 ? kCannotModify : kCannotCancel, item);
    }
    // Each activity its own time, the key the inquiries page by.
    const qint32 stamp = m_exPl.isEmpty() ? now : std::max(now, Get32(m_exPl.constLast(), 4) + 1);
    Put32(m, kEntryTime, code == 4000 ? stamp : Get32(m_exPl[latest], kEntryTime));
    Put16(m, kReason, 0); // the trader acted
    reply(Answered(m, code + 1, stamp));
    m_exPl.append(Answered(m, confirmed, stamp));
    Keep("expl " + m_exPl.constLast().toHex());
    reply(m_exPl.constLast());
}

void SimMarket::ExPlOutstanding(const QByteArray& request, qint32 now, const Reply& reply) const {
    using namespace ExPl;
    constexpr int kReplySize = 522, kRowsAt = 84, kRowSize = 86, kTotal = 514;
    const qint32 token = Get32(request, 40);
    const double number = GetDouble(request, 72);
    const int kind = Get16(request, 80);
    const QByteArray member = SimWire::Text(request, 89, 5);
    const int branch = Get16(request, 94);
    const qint32 user = Get32(request, 96);
    const QByteArray account = SimWire::Text(request, 100, 10);
    const int party = Get16(request, 110);
    // The latest version of each outstanding request the criteria select, by entry time.
    QList<const QByteArray*> selected;
    for (qsizetype i = 0; i < m_exPl.size(); ++i) {
        const QByteArray& a = m_exPl[i];
        const bool superseded =
            std::any_of(m_exPl.cbegin() + i + 1, m_exPl.cend(), [&](const QByteArray& later) {
                return GetDouble(later, kNumber) == GetDouble(a, kNumber);
            });
        if (superseded || Cancelled(a) || Get16(a, kKind) != kind ||
            (token ? Get32(a, kToken) != token : GetDouble(a, kNumber) != number) ||
            (!member.isEmpty() && SimWire::Text(a, kMember, 5) != member) ||
            (branch && Get16(a, kBranch) != branch) || (user && Get16(a, kUser) != user) ||
            !PartyAnswers(party, account, a))
            continue;
        selected.append(&a);
    }
    std::sort(selected.begin(), selected.end(), [](const QByteArray* a, const QByteArray* b) {
        return Get32(*a, kEntryTime) < Get32(*b, kEntryTime);
    });
    QList<qint32> keys;
    double total = 0;
    for (const QByteArray* a : selected) {
        keys.append(Get32(*a, kEntryTime));
        total += Get32(*a, kQuantity);
    }
    const QList<qsizetype> page =
        ExPlPage(keys, request.size() > 112 ? request[112] : 'F', Get32(request, 114));
    QByteArray m = SimWire::Message(1785, kReplySize, now);
    Put32(m, 40, token);
    if (!selected.isEmpty()) {
        CopyField(m, 40, *selected[0], kToken, 30); // the contract
        CopyField(m, 72, *selected[0], kToken + 30, 2);
    }
    SimWire::PutText(m, 74, 5, member);
    Put16(m, 80, int(page.size()));
    Put16(m, 82, kind);
    for (int r = 0; r < page.size(); ++r) {
        const QByteArray& a = *selected[page[r]];
        const int at = kRowsAt + kRowSize * r;
        Put32(m, at, Get16(a, kUser));
        CopyField(m, at + 4, a, kBranch, 2);
        CopyField(m, at + 8, a, kMember, 5);
        CopyField(m, at + 13, a, kAccount, 10);
        CopyField(m, at + 24, a, kProClient, 2);
        CopyField(m, at + 26, a, kNumber, 8);
        CopyField(m, at + 34, a, kChoice, 2);
        CopyField(m, at + 36, a, kQuantity, 4);
        CopyField(m, at + 40, a, kEntryTime, 4);
        CopyField(m, at + 44, a, kRemarks, 30);
        CopyField(m, at + 74, a, kParticipant, 12);
    }
    PutDouble(m, kTotal, total);
    reply(m);
}

void SimMarket::ExPlActivity(const QByteArray& request, qint32 now, const Reply& reply) const {
    using namespace ExPl;
    constexpr int kReplySize = 346, kRowsAt = 56, kRowSize = 58;
    const qint32 token = Get32(request, 40);
    const int kind = Get16(request, 44);
    const QByteArray member = SimWire::Text(request, 53, 5);
    const int branch = Get16(request, 58);
    const qint32 user = Get32(request, 60);
    const QByteArray account = SimWire::Text(request, 64, 10);
    const int party = Get16(request, 74);
    QList<qsizetype> selected;
    QList<qint32> keys; // each activity's time
    for (qsizetype i = 0; i < m_exPl.size(); ++i) {
        const QByteArray& a = m_exPl[i];
        if (Get32(a, kToken) != token || Get16(a, kKind) != kind ||
            (!member.isEmpty() && SimWire::Text(a, kMember, 5) != member) ||
            (branch && Get16(a, kBranch) != branch) || (user && Get16(a, kUser) != user) ||
            !PartyAnswers(party, account, a))
            continue;
        selected.append(i);
        keys.append(Get32(a, 4));
    }
    const QList<qsizetype> page =
        ExPlPage(keys, request.size() > 76 ? request[76] : 'F', Get32(request, 78));
    QByteArray m = SimWire::Message(1783, kReplySize, now);
    Put32(m, 40, token);
    SimWire::PutText(m, 46, 5, member);
    Put16(m, 52, int(page.size()));
    Put16(m, 54, kind);
    for (int r = 0; r < page.size(); ++r) {
        const qsizetype index = selected[page[r]];
        const QByteArray& a = m_exPl[index];
        const int at = kRowsAt + kRowSize * r;
        const int code = SimWire::Code(a);
        const bool first =
            std::none_of(m_exPl.cbegin(), m_exPl.cbegin() + index, [&](const auto& b) {
                return GetDouble(b, kNumber) == GetDouble(a, kNumber);
            });
        Put32(m, at, Get16(a, kUser));
        CopyField(m, at + 6, a, kNumber, 8);
        CopyField(m, at + 14, a, kChoice, 2);
        CopyField(m, at + 16, a, kQuantity, 4);
        Put16(m, at + 20, code == 4002 ? 1 : code == 4007 ? 2 : 3);
        CopyField(m, at + 22, a, kProClient, 2);
        CopyField(m, at + 24, a, kAccount, 10);
        CopyField(m, at + 34, a, kParticipant, 12);
        CopyField(m, at + 46, a, kMember, 5);
        CopyField(m, at + 52, a, 4, 4);
        m[at + 56] = char(first ? 0x80 : 0);
    }
    reply(m);
}

// --- give-up trades ---

void SimMarket::MakeGiveUps(qint32 now) {
    // Another member gives up to the member a buy and a sell of the market's first moving
    // option (else future) at its live price and a tick above, for the script's participants.
    const auto& participants = m_logon->Participants();
    const SimLogon::Contract* contract = nullptr;
    for (bool option : {true, false})
        for (const SimLogon::Contract& c : m_contracts)
            if (!contract && c.IsOption() == option && Picture(c.token)) contract = &c;
    if (!contract || participants.isEmpty()) return;
    const qint32 price = Picture(contract->token)->ltp;
    for (int i = 0; i < 2; ++i) {
        QByteArray m = SimWire::Message(4508, Gvu::kSize, now);
        PutDouble(m, Gvu::kOrder, m_lastOtherOrderNumber += 1);
        SimWire::PutText(m, Gvu::kBroker, 5, Gvu::kGivingMember);
        Put16(m, Gvu::kSide, i == 0 ? kBuy : 2);
        Put32(m, Gvu::kTrade, m_lastOtherTradeNumber += 1);
        Put32(m, Gvu::kQuantity, SimWire::kLot * (i + 1));
        Put32(m, Gvu::kPrice, price + SimWire::kTick * i);
        Put32(m, Gvu::kTime, now);
        SimWire::PutText(m, Gvu::kContract, 6, contract->Instrument());
        SimWire::PutText(m, Gvu::kContract + 6, 10, SimLogon::Contract::kSymbol);
        Put32(m, Gvu::kContract + 16, contract->Expiry());
        Put32(m, Gvu::kContract + 20, contract->strike);
        SimWire::PutText(m, Gvu::kContract + 24, 2, contract->optionType);
        m[Gvu::kOpenClose] = 'O';
        m[Gvu::kBookType] = '1';
        SimWire::PutText(m, Gvu::kParticipant, 12,
                         participants[i % participants.size()].id.toLatin1());
        m[Gvu::kCover] = 'U';
        m[Gvu::kFlag] = 'P';
        m_giveUps.append(GiveUp{m});
        Keep(GiveUpRecord(m, 'P'));
    }
    Keep(OthersRecord());
}

QList<SimStored> SimMarket::DayMessages(int userId, quint64 before) const {
    QList<SimStored> messages;
    for (qsizetype i = 0; i < m_giveUps.size(); ++i)
        messages.append(
            SimStored{1, quint64(Gvu::kFirstSequence + i), SimMessage{m_giveUps[i].message}});
    // The journal's messages of the user's orders and trades, whoever made them.
    for (qsizetype i = 0; i < m_journal.size() && kJournalFirstSequence + quint64(i) < before; ++i)
        if (OwnerOf(m_journal[i]) == userId)
            messages.append(SimStored{kJournalPart, kJournalFirstSequence + quint64(i),
                                      SimMessage{m_journal[i]}});
    return messages;
}

int SimMarket::OwnerOf(const QByteArray& message) {
    switch (SimWire::Code(message)) {
    // A trade's messages and a stop-loss order's trigger are of the trade's layout.
    case 2212:
    case 2222:
    case 2282:
    case 2287:
        return Get32(message, Trd::kTrader);
    case 2073: // an order's confirmation, modification and cancellations
    case 2074:
    case 2075:
    case 2231:
    case 2124: // a spread, two-leg or three-leg order's confirmation, modification, cancellation
    case 2125:
    case 2126:
    case 2130:
    case 2131:
    case 2132:
    case 2136:
    case 2137:
    case 2138:
        return Get32(message, Ord::kTrader);
    default:
        return 0;
    }
}

void SimMarket::GiveUpDecision(const QByteArray& request, qint32 now, const Reply& reply) {
    const int code = SimWire::Code(request);
    const char state = code == 4503 ? 'R' : 'A';
    // The confirmation of a decision on a trade: the trade as the member's request names it,
    // with the time and the status.
    const auto confirm = [&](const QByteArray& t) {
        QByteArray m = SimWire::Message(code == 4503 ? 4505 : 4502, Gvu::kResultSize, now);
        CopyField(m, Gvu::kResultOrder, t, Gvu::kOrder, 8);
        CopyField(m, Gvu::kResultTrade, t, Gvu::kTrade, 4);
        CopyField(m, 54, t, Gvu::kContract, 28);
        CopyField(m, 82, t, Gvu::kQuantity, 8);
        CopyField(m, 90, t, Gvu::kBroker, 5);
        CopyField(m, 96, t, Gvu::kSide, 2);
        Put16(m, 98, 1);
        Put32(m, 100, now);
        m[104] = t[Gvu::kFlag];
        m[105] = t[Gvu::kOpenClose];
        m[106] = t[Gvu::kCover];
        CopyField(m, 107, t, Gvu::kParticipant, 12);
        m[119] = state;
        m[120] = 'N';
        reply(m);
    };
    const auto decide = [&](GiveUp& g) {
        g.state = state;
        Keep(GiveUpRecord(g.message, state));
        confirm(g.message);
    };
    if (code == 4513) {
        for (GiveUp& g : m_giveUps)
            if (g.state == 'P') decide(g);
        return;
    }
    const double order = GetDouble(request, Gvu::kResultOrder);
    const qint32 trade = Get32(request, Gvu::kResultTrade);
    const auto it = std::find_if(m_giveUps.begin(), m_giveUps.end(), [&](const GiveUp& g) {
        return GetDouble(g.message, Gvu::kOrder) == order && Get32(g.message, Gvu::kTrade) == trade;
    });
    if (it == m_giveUps.end() || it->state != 'P') {
        reply(GiveUpRefusal(request, now, kNotFound,
                            it == m_giveUps.end() ? "Trade not found."
                            : it->state == 'A'    ? "Trade already approved."
                                                  : "Trade already rejected."));
        return;
    }
    decide(*it);
}

QByteArray SimMarket::GiveUpRefusal(const QByteArray& request, qint32 now, int error,
                                    QByteArrayView text) {
    // The request's state names the trade and order asked about, with the exchange's text.
    constexpr int kStateSize = 290;
    QByteArray m = SimWire::Message(4511, kStateSize, now, error);
    SimWire::PutNumber(m, 14, quint64(Get32(request, Gvu::kResultTrade)), 8);
    SimWire::PutNumber(m, 30, quint64(GetDouble(request, Gvu::kResultOrder)), 8);
    Put16(m, 48, int(text.size()));
    m.replace(50, int(text.size()), text.data(), int(text.size()));
    return m;
}

// --- state ---

// The records of the state file that keep them (beside those of SimMarketState.cpp):
//   exercise 42                         the last exercise or position-liquidation number given
//   others 1000000000000002 50000002    the other members' last order and trade numbers
//   expl <hex>                          an exercise or position-liquidation activity of the day
//   giveup A <hex>                      a give-up trade of the day as it now stands, and its
//                                       state
QByteArray SimMarket::GiveUpRecord(const QByteArray& message, char state) {
    return "giveup " + QByteArray(1, state) + ' ' + message.toHex();
}

QByteArray SimMarket::OthersRecord() const {
    return Record("others", {m_lastOtherOrderNumber, double(m_lastOtherTradeNumber)});
}

QByteArray SimMarket::PostTradeRecords() const {
    QByteArray text = Record("exercise", {m_lastExPlNumber}) + '\n' + OthersRecord() + '\n';
    for (const QByteArray& a : m_exPl)
        text += "expl " + a.toHex() + '\n';
    for (const GiveUp& g : m_giveUps)
        text += GiveUpRecord(g.message, g.state) + '\n';
    return text;
}

bool SimMarket::TakePostTradeRecord(const QList<QByteArray>& words, bool today, bool* bad) {
    const QByteArray& kind = words.value(0);
    bool ok = true, ok2 = true;
    if (kind == "exercise" && words.size() == 2) {
        m_lastExPlNumber = words[1].toDouble(&ok);
    } else if (kind == "others" && words.size() == 3) {
        m_lastOtherOrderNumber = words[1].toDouble(&ok);
        m_lastOtherTradeNumber = words[2].toInt(&ok2);
    } else if (kind == "expl" && words.size() == 2) {
        const QByteArray activity = QByteArray::fromHex(words[1]);
        ok = activity.size() == ExPl::kSize;
        if (ok && today) m_exPl.append(activity);
    } else if (kind == "giveup" && words.size() == 3) {
        const GiveUp g{QByteArray::fromHex(words[2]), words[1].isEmpty() ? '\0' : words[1][0]};
        ok = g.message.size() == Gvu::kSize && words[1].size() == 1 &&
             QByteArray("PAR").contains(g.state);
        const auto same = [&](const GiveUp& kept) {
            return kept.message.mid(Gvu::kOrder, 8) == g.message.mid(Gvu::kOrder, 8) &&
                   kept.message.mid(Gvu::kTrade, 4) == g.message.mid(Gvu::kTrade, 4);
        };
        if (ok && today) {
            if (const auto it = std::find_if(m_giveUps.begin(), m_giveUps.end(), same);
                it != m_giveUps.end())
                *it = g;
            else
                m_giveUps.append(g);
        }
    } else {
        return false;
    }
    *bad = !ok || !ok2;
    return true;
}
