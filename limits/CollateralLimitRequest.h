#pragma once

// The collateral limit requests and replies: the list of trading member and participant codes
// of the member, the limits of one code and their change (setup page), and the limits of every
// code (view). Replies are checked against their length before anything is read.

#include "limits/ValueLimitMessages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// The limits of one code as a reply gives them.
struct CollateralLimits {
    QString code;
    QString name;
    char type = ' '; // 'P' participant, 'T' trading member
    double setLimit = 0;
    double usedLimit = 0;
};

// The three texts the setup page shows: set, used and remaining limit.
struct CollateralTexts {
    QString set;
    QString used;
    QString remaining;
};

class CCollateralLimitRequest {
public:
    virtual ~CCollateralLimitRequest() = default;
    virtual int Type() const { return 1; }

    // The code list request (5302); false when it could not be posted.
    bool SendListRequest() const;
    // The view (5304) and modify (5718) requests of a code; false when not posted.
    bool SendViewRequest(const QByteArray& code, const QByteArray& name) const;
    bool SendModifyRequest(const QByteArray& code, const QByteArray& name, double setLimit,
                           double usedLimit) const;
    // The view request of every code (5318), with the user id in the header's first bytes.
    bool SendViewAllRequest() const;

    // The codes of a list reply; none when it is short or names more than 80.
    static std::optional<QStringList> TakeCodes(QByteArrayView reply);
    // The limits of a view or modify reply of this member; none for another member or a short
    // reply.
    static std::optional<CollateralLimits> TakeLimits(QByteArrayView reply);
    // The texts of a code's limits in lakhs.
    static CollateralTexts Texts(double setLimit, double usedLimit);
    // A limit as the view lists it: two decimals, "9999999" when unlimited.
    static QString ViewLimitText(double setLimit);
};

// One row of the collateral view.
struct CollateralViewRow {
    QString code;
    QString name;
    QString limit; // "9999999" for unlimited
};

// The records of one view reply packet appended to rows; false for a short packet (nothing
// added). last tells whether the packet is the last one.
bool TakeCollateralViewPacket(QByteArrayView reply, QList<CollateralViewRow>& rows, bool& last);
// Sorts the rows by a column: code and name as texts (ascending with direction 0), the limit as
// a number (descending with direction 0).
void SortCollateralRows(QList<CollateralViewRow>& rows, int column, int direction);
