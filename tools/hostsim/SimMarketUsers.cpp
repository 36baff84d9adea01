// The market's users and branches: the report download of a user's trades, the user lists, a
// user's state, password, trade facilities and user id reset, and the order value limits of users
// and branches.

#include "tools/hostsim/SimMarket.h"

#include <algorithm>
#include <limits>

namespace {

using SimWire::Get16;
using SimWire::Get32;
using SimWire::Put16;
using SimWire::Put32;
using SimWire::PutDouble;

constexpr int kUsersTextAt = 54;
constexpr int kUserMissing = 16273; // "User does Not Exist"
constexpr int kActiveUser = 16063;  // "Invalid user status Password cannot be changed."
constexpr char kBranchName[] = "MAIN BRANCH";
constexpr int kManagerTypes[] = {4, 5}; // corporate and branch managers see their users' totals

// A refusal: its error code, and its text at 54. A sign-on reply keeps its own length.
QByteArray UserRefusal(int code, int error, qint32 now, QByteArrayView text,
                       int size = kUsersTextAt + 128) {
    QByteArray m = SimWire::Message(code, size, now, error);
    SimWire::PutText(m, kUsersTextAt, 128, text);
    return m;
}

// A report packet: its record type at 40.
QByteArray ReportPacket(char type, int size, qint32 now) {
    QByteArray m = SimWire::Message(1827, size, now);
    m[40] = type;
    return m;
}

} // namespace

// --- the report download ---

void SimMarket::ReportSignOn(const QByteArray& request, qint32 now, const Reply& reply) {
    constexpr int kSize = 214, kUserTypeAt = 158;
    const int userId = Get32(request, 40);
    const auto it = m_logon->Users().constFind(userId);
    if (it == m_logon->Users().cend() || it->member.toLatin1() != SimWire::Text(request, 90, 5) ||
        it->password.toLatin1() != SimWire::Text(request, 44, 8)) {
        reply(UserRefusal(1901, SimLogon::kWrongPassword, now,
                          "Invalid User Id or Password. Please enter them again.", kSize));
        return;
    }
    if (it->state == QLatin1String("locked")) {
        reply(UserRefusal(1901, SimLogon::kUserLocked, now,
                          "User is locked. Please call the exchange.", kSize));
        return;
    }
    QByteArray m = SimWire::Message(1901, kSize, now);
    Put16(m, kUserTypeAt, it->type);
    reply(m);
    // A control user names the dealer whose reports he wants (1870); everyone else gets his own.
    constexpr int kControl = 1;
    if (it->type != kControl) ReportDownload(userId, now, reply);
}

void SimMarket::ReportDownload(int userId, qint32 now, const Reply& reply) {
    constexpr int kRecordsAt = 72, kRecordSize = 96;
    constexpr int kPerPacket = (1001 - kRecordsAt) / kRecordSize;
    const SimLogon::User user = m_logon->Users().value(userId);
    // The trades of the dealer asked about; a manager's of every user of the member.
    QList<const Trade*> trades;
    for (const Trade& t : m_trades)
        if (Get32(t.message, 54) == userId ||
            std::find(std::begin(kManagerTypes), std::end(kManagerTypes), user.type) !=
                std::end(kManagerTypes))
            trades.append(&t);
    QByteArray header = ReportPacket('H', 108, now);
    Put32(header, 42, now); // generated now: its date and time
    Put16(header, 46, user.type);
    SimWire::PutText(header, 48, 5, user.member.toLatin1());
    SimWire::PutText(header, 53, 25, SimLogon::kMemberName);
    Put32(header, 78, userId);
    SimWire::PutText(header, 82, 26, user.name.toLatin1());
    reply(header);
    int packets = 1;
    for (qsizetype from = 0; from < trades.size(); from += kPerPacket) {
        const qsizetype count = std::min<qsizetype>(kPerPacket, trades.size() - from);
        QByteArray r = ReportPacket('R', kRecordsAt + kRecordSize * int(count), now);
        Put16(r, 42, SimLogon::kBranch);
        SimWire::PutText(r, 44, 25, kBranchName);
        Put16(r, 70, int(count));
        for (qsizetype i = 0; i < count; ++i) {
            const Trade& trade = *trades[from + i];
            const QByteArray& t = trade.message;
            const int at = kRecordsAt + kRecordSize * int(i);
            const bool modified = trade.activity == kTradeModified;
            r.replace(at, 28, t.mid(136, 28)); // the contract
            Put16(r, at + 28, 1);              // the normal market
            // The quantity in units of the asset, its lots times the multiplier, so that the
            // price times it is the trade's value, as the report values it.
            const qint64 units =
                qint64(modified ? Get32(t, 168) : Get32(t, 100)) * SimLogon::Contract::kMultiplier;
            Put32(r, at + 30, qint32(std::min<qint64>(units, std::numeric_limits<qint32>::max())));
            Put32(r, at + 34, Get32(t, 104));
            r.replace(at + 38, 8, t.mid(40, 8)); // the order number
            Put32(r, at + 46, Get32(t, 54));
            Put16(r, at + 50, Get16(t, 68));
            r.replace(at + 52, 10, t.mid(58, 10));
            r.replace(at + 62, 12, t.mid(182, 12));
            Put32(r, at + 80, Get32(t, 114));
            r[at + 84] = char(t[164] == 'O' ? 0x80 : 0);
            Put16(r, at + 86, trade.activity);
            Put32(r, at + 88, Get32(t, 96));
            Put32(r, at + 92, Get32(t, 114));
        }
        reply(r);
        ++packets;
    }
    QByteArray trailer = ReportPacket('T', 72, now);
    Put32(trailer, 42, packets + 1);
    reply(trailer);
    m_close = true;
}

// --- users ---

void SimMarket::UserList(const QByteArray& request, qint32 now, const Reply& reply) const {
    const QByteArray member = SimWire::Text(request, 40, 5);
    const int branch = Get16(request, 46);
    QList<int> ids;
    for (auto it = m_logon->Users().cbegin(); it != m_logon->Users().cend(); ++it)
        if (it->member.toLatin1() == member && (branch == 0 || branch == SimLogon::kBranch))
            ids.append(it.key());
    QByteArray m = SimWire::Message(SimWire::Code(request) + 1, 48 + 4 * int(ids.size()), now);
    Put16(m, 40, int(ids.size()));
    for (int i = 0; i < ids.size(); ++i)
        Put32(m, 48 + 4 * i, ids[i]);
    reply(m);
}

void SimMarket::UserState(const QByteArray& request, qint32 now, const Reply& reply) const {
    const int userId = Get32(request, 40);
    const auto it = m_logon->Users().constFind(userId);
    if (it == m_logon->Users().cend()) {
        reply(UserRefusal(5323, kUserMissing, now, "User does Not Exist"));
        return;
    }
    // A new user has his password to set: inactive; a locked one is disabled.
    const char state = it->state == QLatin1String("new")      ? 'I'
                       : it->state == QLatin1String("locked") ? 'D'
                                                              : 'A';
    QByteArray m = SimWire::Message(5323, 58, now);
    Put32(m, 40, userId);
    m[44] = state;
    Put32(m, 54, userId); // what the reset of this user sends back
    reply(m);
}

void SimMarket::Facility(const QByteArray& request, qint32 now, const Reply& reply) {
    // Trade modification, trade cancellation (header bytes 8 and 9 "TX", which the answers carry
    // back) and COL: each on until a manager turns it off. A status (5277, 5298) answers with the
    // setting and the user id to send back with a change; a change (5738, 5744) with what it set.
    const int code = SimWire::Code(request);
    const bool col = code == 5298 || code == 5744, change = code == 5738 || code == 5744;
    const int userId = Get32(request, 40);
    if (!m_logon->Users().contains(userId)) {
        reply(UserRefusal(code + 1, kUserMissing, now, "User does Not Exist"));
        return;
    }
    const int facility = col ? 2 : request.mid(8, 2) == "TX" ? 1 : 0;
    const char on = col ? '1' : 'Y';
    bool& enabled = m_facilities.try_emplace({userId, facility}, true).first->second;
    if (change) {
        enabled = request.size() > 44 && request[44] == on;
        Keep(FacilityRecord(userId, facility));
    }
    QByteArray m = SimWire::Message(code + 1, change ? 45 : 50, now);
    m.replace(8, 2, request.mid(8, 2));
    Put32(m, 40, userId);
    m[44] = enabled ? on : col ? '0' : 'N';
    if (!change) Put32(m, 46, userId);
    reply(m);
}

void SimMarket::ResetUserId(const QByteArray& request, qint32 now, const Reply& reply) const {
    const int userId = Get32(request, 40);
    if (!m_logon->Users().contains(userId)) {
        reply(UserRefusal(5585, kUserMissing, now, "User does Not Exist"));
        return;
    }
    QByteArray m = SimWire::Message(5585, 44, now);
    Put32(m, 40, userId);
    reply(m);
}

void SimMarket::ResetPassword(const QByteArray& request, qint32 now, const Reply& reply) {
    constexpr char kDefaultPassword[] = "Kipo@RW5";
    const int userId = Get32(request, 40);
    const auto it = m_logon->Users().constFind(userId);
    if (it == m_logon->Users().cend()) {
        reply(UserRefusal(5741, kUserMissing, now, "User does Not Exist"));
        return;
    }
    if (it->state != QLatin1String("new") && it->state != QLatin1String("locked")) {
        reply(
            UserRefusal(5741, kActiveUser, now, "Invalid user status Password cannot be changed."));
        return;
    }
    const QByteArray typed = SimWire::Text(request, 45, 8);
    m_logon->ResetPassword(userId, QString::fromLatin1(typed.isEmpty() ? kDefaultPassword : typed));
    reply(SimWire::Message(5741, 40, now));
}

// --- limits ---

void SimMarket::UserLimits(const QByteArray& request, qint32 now, const Reply& reply) {
    constexpr int kSize = 208;
    const int code = SimWire::Code(request) + 1;
    const int userId = Get32(request, 74);
    const QByteArray member = SimWire::Text(request, 40, 5);
    const auto it = m_logon->Users().constFind(userId);
    if (it == m_logon->Users().cend() || it->member.toLatin1() != member) {
        reply(UserRefusal(code, kUserMissing, now, "User does Not Exist"));
        return;
    }
    if (!m_userLimits.contains(userId)) m_userLimits.insert(userId, {-1, -1, -1, -1});
    std::array<double, 4>& limits = m_userLimits[userId];
    if (code == 5731) {
        const int set[] = {112, 120, 176, 184};
        for (int i = 0; i < 4; ++i)
            limits[size_t(i)] = SimWire::GetDouble(request, set[i]);
        Keep(UserLimitsRecord(userId));
    }
    QByteArray m = SimWire::Message(code, kSize, now);
    SimWire::PutText(m, 40, 5, member);
    Put16(m, 46, SimLogon::kBranch);
    SimWire::PutText(m, 48, 25, it->name.toLatin1());
    Put32(m, 74, userId);
    // For futures, then options: the branch's set and used limits of each side, then the user's.
    for (int options = 0; options < 2; ++options) {
        const int at = 80 + 64 * options;
        for (int sell = 0; sell < 2; ++sell) {
            const size_t limit = size_t(2 * options + sell);
            PutDouble(m, at + 8 * sell, m_branchLimits[limit]);
            PutDouble(m, at + 16 + 8 * sell, OpenValue(0, options, !sell));
            PutDouble(m, at + 32 + 8 * sell, limits[limit]);
            PutDouble(m, at + 48 + 8 * sell, OpenValue(userId, options, !sell));
        }
    }
    reply(m);
}

void SimMarket::BranchList(const QByteArray& request, qint32 now, const Reply& reply) const {
    const bool own = std::any_of(m_logon->Users().cbegin(), m_logon->Users().cend(),
                                 [member = SimWire::Text(request, 40, 5)](const SimLogon::User& u) {
                                     return u.member.toLatin1() == member;
                                 });
    QByteArray m = SimWire::Message(5123, 48 + (own ? 2 : 0), now);
    if (own) {
        Put16(m, 40, 1);
        Put16(m, 48, SimLogon::kBranch);
    }
    reply(m);
}

void SimMarket::BranchLimits(const QByteArray& request, qint32 now, const Reply& reply) {
    constexpr int kSize = 136;
    const int code = SimWire::Code(request) + 1;
    if (Get16(request, 70) != SimLogon::kBranch) {
        reply(UserRefusal(code, kUserMissing, now, "Branch does Not Exist"));
        return;
    }
    const int set[] = {72, 80, 104, 112};
    if (code == 5717) {
        for (int i = 0; i < 4; ++i)
            m_branchLimits[size_t(i)] = SimWire::GetDouble(request, set[i]);
        Keep(BranchLimitsRecord());
    }
    QByteArray m = SimWire::Message(code, kSize, now);
    m.replace(40, 5, request.mid(40, 5).leftJustified(5, ' '));
    SimWire::PutText(m, 45, 25, kBranchName);
    Put16(m, 70, SimLogon::kBranch);
    for (int options = 0; options < 2; ++options)
        for (int sell = 0; sell < 2; ++sell) {
            const int at = 72 + 32 * options + 8 * sell;
            PutDouble(m, at, m_branchLimits[size_t(2 * options + sell)]);
            PutDouble(m, at + 16, OpenValue(0, options, !sell));
        }
    reply(m);
}
