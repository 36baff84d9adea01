#pragma once

#include "protocol/FieldText.h"
#include "shell/AppData.h"

// The derivatives session the exercise windows work in, and the member id it signed on with.
inline const CMarketSession& ExPlSession() {
    return gApp.m_Sessions[kMarketCD];
}
inline QByteArrayView OwnMemberId() {
    return TrimmedRight(FieldText(ExPlSession().m_szMemberId));
}

// What decides whether the user may enter requests: the member's eligibility for the normal
// market (the sign-on reply's first market flag) and the normal exercise and position-liquidation
// markets' statuses (1 open).
inline bool NormalMarketEligible() {
    return ExPlSession().m_nSignOnFlags[0] != 0;
}
inline short ExerciseMarketStatus() {
    return ExPlSession().m_nMarketStatus[0];
}
inline short PosLiqMarketStatus() {
    return ExPlSession().m_nMarketStatus[4];
}
