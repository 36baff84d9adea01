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
