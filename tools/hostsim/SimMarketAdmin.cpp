// The market's administration of its users: the unlock of locked users and their stations, the
// users' order and spread order limits and the participants' collateral limits.

#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimMarketLayout.h"

#include <algorithm>

using namespace SimMarketLayout;

namespace {

// Answers administration requests by reading fields at fixed byte offsets, checking the named user
// or participant against m_logon, and handing each finished message to the reply callback.
// Refusals are built by AdminRefusal and sent before any limit is changed. The limits live in maps
// keyed by user id or participant id; a change goes into the map first and is then recorded
// through Keep. A limit that was not set reads as -1. The limit handlers serve both reading and
// setting, and tell them apart by the reply code, which is the request's code plus one.
constexpr int kAdminTextAt = 54, kAdminTextWidth = 128;
constexpr int kAlreadyUnlocked = 16810;

// A refusal of an administration request: its error code, and its text at 54; the user or
// member and code the request named stay where they were.
QByteArray AdminRefusal(const QByteArray& request, int code, int error, qint32 now,
                        QByteArrayView text) {
    QByteArray m = SimWire::Message(code, kAdminTextAt + kAdminTextWidth, now, error);
    // Padding the copied bytes to 14 keeps the replacement the same length as what it replaces, so
    // a short request cannot shift the text away from offset 54.
    m.replace(40, kAdminTextAt - 40, request.mid(40, kAdminTextAt - 40).leftJustified(14, '\0'));
    SimWire::PutText(m, kAdminTextAt, kAdminTextWidth, text);
    return m;
}

} // namespace

// --- users ---

void SimMarket::UserDetails(const QByteArray& request, qint32 now, const Reply& reply) const {
    // The fields are packed without gaps: 15 addresses of 18 bytes from 46 end at 316, where the
    // user id is repeated, and the lock flag at 320 is the last of the 321 bytes.
    constexpr int kSize = 321, kPrimary = 46, kWidth = 18, kMost = 15, kEcho = 316, kLocked = 320;
    const int userId = Get32(request, 40);
    const auto& users = m_logon->Users();
    const auto it = users.constFind(userId);
    if (it == users.cend()) {
        reply(AdminRefusal(request, 5119, kNotFound, now, "User does Not Exist"));
        return;
    }
    // A user is registered at the stations his member's users signed on from: his own first.
    QList<QByteArray> addresses;
    if (!it->address.isEmpty()) addresses.append(it->address);
    // The user's own address is already in the list, so the duplicate check also skips it here;
    // addresses past the fifteenth are dropped.
    for (const SimLogon::User& u : users)
        if (u.member == it->member && !u.address.isEmpty() && !addresses.contains(u.address) &&
            addresses.size() < kMost)
            addresses.append(u.address);
    QByteArray m = SimWire::Message(5119, kSize, now);
    Put32(m, 40, userId);
    // All fifteen slots are written: value(i) gives an empty array past the end of the list, which
    // makes an unused slot blank text.
    for (int i = 0; i < kMost; ++i)
        SimWire::PutText(m, kPrimary + kWidth * i, kWidth, addresses.value(i));
    Put32(m, kEcho, userId);
    m[kLocked] = it->state == QLatin1String("locked") ? 'Y' : 'N';
    reply(m);
}

void SimMarket::UnlockUser(const QByteArray& request, qint32 now, const Reply& reply) {
    const int userId = Get32(request, 40);
    const auto it = m_logon->Users().constFind(userId);
    // A user of another member gets the same refusal as an unknown one; the end check must come
    // first because the iterator is dereferenced after it.
    if (it == m_logon->Users().cend() || it->member.toLatin1() != SimWire::Text(request, 84, 5)) {
        reply(AdminRefusal(request, 5428, kNotFound, now, "User does Not Exist"));
        return;
    }
    // Unlock reports false when there was nothing to unlock, which is answered as an error of its
    // own and not as success.
    if (!m_logon->Unlock(userId)) {
        reply(AdminRefusal(request, 5428, kAlreadyUnlocked, now, "User already unlocked"));
        return;
    }
    QByteArray m = SimWire::Message(5428, 44, now);
    Put32(m, 40, userId);
    reply(m);
}

// --- limits ---

void SimMarket::OrderLimits(const QByteArray& request, qint32 now, const Reply& reply) {
    constexpr int kSize = 66, kQuantity = 50, kValue = 58;
    const int code = SimWire::Code(request) + 1;
    const int userId = Get32(request, 46);
    const auto it = m_logon->Users().constFind(userId);
    if (it == m_logon->Users().cend() || it->member.toLatin1() != SimWire::Text(request, 40, 5)) {
        reply(AdminRefusal(request, code, kNotFound, now, "User does Not Exist"));
        return;
    }
    // Two independent choices hang on the reply code: 5255 and 5772 select the spread limits,
    // while 5733 and 5772 store new values. So 5772 does both, and 5255 just reads the spread
    // limits.
    const bool spread = code == 5255 || code == 5772;
    QMap<int, std::array<double, 2>>& kept = spread ? m_spreadLimits : m_orderLimits;
    // Inserting the current value, or -1 for both limits, yields a reference into the map, so the
    // assignment below changes the kept entry. A mere inquiry therefore also leaves an entry
    // behind.
    std::array<double, 2>& limits = kept.insert(userId, kept.value(userId, {-1, -1})).value();
    if (code == 5733 || code == 5772) {
        limits = {GetDouble(request, kQuantity), GetDouble(request, kValue)};
        // The record is asked for by kind and user id, without the values, so the map must hold
        // the new limits before this call.
        Keep(OrderLimitsRecord(spread, userId));
    }
    QByteArray m = SimWire::Message(code, kSize, now);
    CopyField(m, 40, request, 40, 10);
    PutDouble(m, kQuantity, limits[0]);
    PutDouble(m, kValue, limits[1]);
    reply(m);
}

void SimMarket::CollateralCodes(const QByteArray& request, qint32 now, const Reply& reply) const {
    constexpr int kCodesAt = 49, kWidth = 12;
    const QByteArray member = SimWire::Text(request, 40, 5);
    const bool known =
        std::any_of(m_logon->Users().cbegin(), m_logon->Users().cend(),
                    [&](const SimLogon::User& u) { return u.member.toLatin1() == member; });
    const auto& participants = m_logon->Participants();
    // An unknown member is not refused: the reply then carries a count of zero and no codes.
    const int count = known ? int(participants.size()) : 0;
    QByteArray m = SimWire::Message(5303, kCodesAt + kWidth * count, now);
    Put16(m, 42, count);
    for (int i = 0; i < count; ++i)
        SimWire::PutText(m, kCodesAt + kWidth * i, kWidth, participants[i].id.toLatin1());
    reply(m);
}

void SimMarket::CollateralLimit(const QByteArray& request, qint32 now, const Reply& reply) {
    constexpr int kSize = 116, kCode = 45, kSet = 58, kUsed = 66, kName = 74, kType = 114;
    const int code = SimWire::Code(request) + 1;
    const QByteArray participant = SimWire::Text(request, kCode, 13);
    const auto& participants = m_logon->Participants();
    const auto it = std::find_if(participants.cbegin(), participants.cend(),
                                 [&](const auto& p) { return p.id.toLatin1() == participant; });
    if (it == participants.cend()) {
        reply(AdminRefusal(request, code, kNotFound, now, "Participant does Not Exist"));
        return;
    }
    if (code == 5719) {
        // Setting creates the entry if needed; reading below uses value() with -1 and leaves the
        // map as it was.
        m_collateralLimits[participant] = GetDouble(request, kSet);
        Keep(CollateralRecord(participant));
    }
    // Used: the value of the participant's open orders, in lakhs x 10^7 (hundredths of the
    // currency unit).
    double used = 0;
    // The sum is made afresh for each request and uses the quantity left, so filled parts do not
    // count. Value is in units of 1e-7: one currency unit is 10,000,000, and times 1e-5 that
    // becomes 100 hundredths.
    for (const Order& o : m_book)
        if (o.kind == Kind::Regular &&
            SimWire::Text(o.message, Ord::kParticipant, 12) == participant)
            used += SimLogon::Contract::Value(Get32(o.message, Ord::kLeft),
                                              Get32(o.message, Ord::kPrice)) *
                    1e-5;
    QByteArray m = SimWire::Message(code, kSize, now);
    CopyField(m, 40, request, 40, 18);
    PutDouble(m, kSet, m_collateralLimits.value(participant, -1));
    PutDouble(m, kUsed, used);
    SimWire::PutText(m, kName, 32, it->name.toLatin1());
    CopyField(m, 110, request, 110, 4);
    m[kType] = 'P';
    reply(m);
}

void SimMarket::CollateralView(qint32 now, const Reply& reply) const {
    // (1024 - 44) / 74 gives 13 records, a message of at most 1006 bytes.
    constexpr int kRecordsAt = 44, kRecordSize = 74, kPerPacket = (1024 - kRecordsAt) / kRecordSize;
    const auto& participants = m_logon->Participants();
    qsizetype from = 0;
    // The reply is called once per packet: 20 participants make 13 marked 'N', then 7 marked 'F'.
    // The body runs before the test, so an empty list still sends one closing packet with no
    // records.
    do {
        const qsizetype count = std::min<qsizetype>(kPerPacket, participants.size() - from);
        QByteArray m = SimWire::Message(5319, kRecordsAt + kRecordSize * int(count), now);
        m[40] = from + count == participants.size() ? 'F' : 'N';
        Put16(m, 42, int(count));
        for (qsizetype i = 0; i < count; ++i) {
            const auto& p = participants[from + i];
            const int at = kRecordsAt + kRecordSize * int(i);
            PutDouble(m, at, m_collateralLimits.value(p.id.toLatin1(), -1));
            SimWire::PutText(m, at + 29, 12, p.id.toLatin1());
            SimWire::PutText(m, at + 41, 25, p.name.toLatin1());
        }
        reply(m);
        from += count;
    } while (from < participants.size());
}
