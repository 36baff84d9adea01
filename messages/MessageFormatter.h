#pragma once

// CMessageFormatter: the message formatter of the currency-derivatives market (market 1), the
// one the message server owns. It adds the market's own codes to the shared ones and formats
// the messages of every family.

#include "messages/MessageFormatterBase.h"

class CMessageFormatter : public CMessageFormatterBase {
public:
    static constexpr int kMarket = 1;

    // filters: the message server's pair of online filters.
    explicit CMessageFormatter(COnlineFilterDlg* const* filters);

    // 1 from the host's start of the message-area download to the end of its last part.
    void SetDownloading(int downloading) { m_bDownloading = downloading; }
    int IsDownloading() const { return m_bDownloading; }

protected:
    void Format(MessageFamily family, QByteArrayView message, MessageRecord* record,
                MessageFlags* flags) override;
};
