/*
 * Builds and posts the requests for collateral limits and turns the replies into codes, amounts,
 * rows and display texts. The Send methods fill a fixed-layout message and return what
 * PostLimitRequest reports. The Take functions are the way back: they check that a reply is long
 * enough before they copy fields out. No state is kept here, so the packets of a long view add up
 * in the caller's list.
 */
#include "limits/CollateralLimitRequest.h"

#include "limits/ValueLimitRequest.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <cstring>

namespace {

// A request of the setup page: its header built from blanks.
CollateralLimitMsg CollateralMessage(int16_t code) {
    // Every byte starts as a blank, number fields included, so a number that is not assigned goes
    // out as blank bytes, not as zero. The header numbers are assigned unconverted; the user id in
    // the body goes through ToWire.
    CollateralLimitMsg m;
    std::memset(&m, ' ', sizeof m);
    m.header.transCode = code;
    m.header.errorCode = 0;
    m.header.length = int16_t(sizeof m);
    SetPaddedText(m.memberId, LimitMemberId());
    m.zero = 0;
    m.userId = ToWire(gApp.m_Sessions[kMarketCD].m_nUserId);
    return m;
}

QString CollateralLakhs(double amount) {
    // The width of 10 only adds blanks that trimmed takes off again: 2.5 lakhs gives "2.50".
    return QString::asprintf("%10.2f", amount / kCollateralLakhUnits).trimmed();
}

} // namespace

bool CCollateralLimitRequest::SendListRequest() const {
    CollateralListRequest r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kCollateralList, sizeof r);
    SetPaddedText(r.memberId, LimitMemberId());
    return PostLimitRequest(&r, sizeof r);
}

bool CCollateralLimitRequest::SendViewRequest(const QByteArray& code,
                                              const QByteArray& name) const {
    CollateralLimitMsg m = CollateralMessage(LimitCode::kCollateralView);
    SetPaddedText(m.code, code);
    // The set limit of a view request is blanks; the used limit zero.
    m.usedLimit = 0;
    SetPaddedText(m.name, name);
    return PostLimitRequest(&m, sizeof m);
}

bool CCollateralLimitRequest::SendModifyRequest(const QByteArray& code, const QByteArray& name,
                                                double setLimit, double usedLimit) const {
    CollateralLimitMsg m = CollateralMessage(LimitCode::kCollateralModify);
    SetPaddedText(m.code, code);
    m.setLimit = ToWire(setLimit);
    m.usedLimit = ToWire(usedLimit);
    SetPaddedText(m.name, name);
    return PostLimitRequest(&m, sizeof m);
}

bool CCollateralLimitRequest::SendViewAllRequest() const {
    CollateralViewRequest r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kCollateralAll, sizeof r);
    // The user id sits where no edge conversion reaches it: written in wire order here.
    r.header.reserved1 = ToWire(gApp.m_Sessions[kMarketCD].m_nUserId);
    return PostLimitRequest(&r, sizeof r);
}

std::optional<QStringList> CCollateralLimitRequest::TakeCodes(QByteArrayView reply) {
    const auto head = ReadMessage<CollateralListReplyHead>(reply);
    if (!head) return std::nullopt;
    const int count = FromWire(head->count);
    // The range tests come first, so the size product is formed only for a small, non-negative
    // count. A count of 3 needs the head and three full code fields; a count of 0 gives an empty
    // list, not nullopt.
    if (count < 0 || count > kMaxCollateralCodes ||
        reply.size() < qsizetype(sizeof(CollateralListReplyHead)) + count * kCollateralCodeWidth)
        return std::nullopt;
    QStringList codes;
    for (int i = 0; i < count; ++i) {
        const char* at = reply.data() + sizeof(CollateralListReplyHead) + i * kCollateralCodeWidth;
        codes.append(QString::fromLatin1(FieldText(at, kCollateralCodeWidth)));
    }
    return codes;
}

std::optional<CollateralLimits> CCollateralLimitRequest::TakeLimits(QByteArrayView reply) {
    const auto m = ReadMessage<CollateralLimitMsg>(reply);
    if (!m) return std::nullopt;
    const QByteArray member = LimitMemberId();
    // All five bytes must match, so a shorter id is filled with blanks and a longer one is cut to
    // five.
    QByteArray padded = member.leftJustified(5, ' ', true);
    if (QByteArrayView(m->memberId, 5) != padded) return std::nullopt;
    CollateralLimits l;
    l.code = QString::fromLatin1(TrimmedRight(FieldText(m->code, 12)));
    l.name = QString::fromLatin1(TrimmedRight(FieldText(m->name, 25)));
    l.type = m->type[0];
    l.setLimit = FromWire(m->setLimit);
    l.usedLimit = FromWire(m->usedLimit);
    return l;
}

CollateralTexts CCollateralLimitRequest::Texts(double setLimit, double usedLimit) {
    CollateralTexts t;
    // The not-applicable mark is an exact value and is tested before the sign. With 5.00 lakhs set
    // and 7.00 used the remaining limit is "-2.00"; a negative used limit counts as 0 there, so
    // 5.00 set leaves "5.00".
    const bool notApplicable = usedLimit == kCollateralNotApplicable;
    t.set = setLimit < 0 ? QStringLiteral("Unlimited") : CollateralLakhs(setLimit);
    t.used = notApplicable    ? QStringLiteral("N.A")
             : usedLimit < 0 ? QStringLiteral("Unlimited")
                              : CollateralLakhs(usedLimit);
    if (notApplicable)
        t.remaining = QStringLiteral("N.A");
    else if (setLimit < 0)
        t.remaining = QStringLiteral("Unlimited");
    else
        t.remaining = CollateralLakhs(setLimit - std::max(usedLimit, 0.0));
    return t;
}

QString CCollateralLimitRequest::ViewLimitText(double setLimit) {
    // Being a number, this mark can be ranked by SortCollateralRows; a word would read as 0 there.
    if (setLimit < 0) return QStringLiteral("9999999");
    return QString::asprintf("%3.2f", setLimit / kCollateralLakhUnits).trimmed();
}

bool TakeCollateralViewPacket(QByteArrayView reply, QList<CollateralViewRow>& rows, bool& last) {
    const auto head = ReadMessage<CollateralViewReplyHead>(reply);
    if (!head) return false;
    const int count = FromWire(head->count);
    // A negative count is refused before the cast to size_t would turn it into a huge one. The
    // full length is checked before the first append, so on false neither rows nor last has
    // changed.
    if (count < 0 ||
        reply.size() < qsizetype(sizeof(CollateralViewReplyHead) +
                                 sizeof(CollateralViewRecord) * size_t(count)))
        return false;
    for (int i = 0; i < count; ++i) {
        CollateralViewRecord r;
        // Copied with memcpy because a record in the byte buffer need not be aligned for its type.
        std::memcpy(&r, reply.data() + sizeof(CollateralViewReplyHead) + sizeof r * size_t(i),
                    sizeof r);
        rows.append({QString::fromLatin1(TrimmedRight(FieldText(r.code, sizeof r.code))),
                     QString::fromLatin1(TrimmedRight(FieldText(r.name, sizeof r.name))),
                     CCollateralLimitRequest::ViewLimitText(FromWire(r.setLimit))});
    }
    last = head->last == 'F';
    return true;
}

void SortCollateralRows(QList<CollateralViewRow>& rows, int column, int direction) {
    // Rows that compare equal keep their order, so sorting by code and then by name leaves equal
    // names in code order. Both directions use a strict comparison, as std::stable_sort requires;
    // negating one to reverse it would break that. Limits with direction 0 run 9999999, 20.00,
    // 3.00.
    std::stable_sort(rows.begin(), rows.end(),
                     [column, direction](const CollateralViewRow& a, const CollateralViewRow& b) {
                         if (column == 2) {
                             const double x = a.limit.toDouble(), y = b.limit.toDouble();
                             return direction == 0 ? x > y : x < y;
                         }
                         const QString& x = column == 0 ? a.code : a.name;
                         const QString& y = column == 0 ? b.code : b.name;
                         return direction == 0 ? x < y : y < x;
                     });
}
