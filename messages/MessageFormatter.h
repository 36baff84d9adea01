#pragma once

// CMessageFormatter: the message formatter of the currency-derivatives market (market 1), the
// one the message server owns. It adds the market's own codes to the shared ones and formats
// the messages of every family.

#include "messages/MessageFormatterBase.h"

class CHostTransaction;
struct ConfirmationTexts;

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

private:
    // The order confirmations: the operation of the code in the family of the order's book
    // (the auction book's or the others'), with the order slip of the codes that print one.
    void FormatOrderConfirmation(QByteArrayView message, MessageRecord& record);
    void FormatOrderNotice(QByteArrayView message, MessageRecord& record);
    // Freezes reach their operation in every book.
    void FormatFreezeResult(QByteArrayView message, MessageRecord& record);
    // 0 when the trade is neither to be shown nor stored (a duplicate).
    int FormatTradeConfirmation(QByteArrayView message, MessageRecord& record);
    void FormatSpreadOrder(QByteArrayView message, MessageRecord& record);
    void FormatStopLossTriggered(QByteArrayView message, MessageRecord& record);
    // The host's new index value of an order (2012), into its current record.
    void UpdateOrderIndex(QByteArrayView message);
    // The host-transaction object, told the decimals of the message's symbol at an offset.
    CHostTransaction& Host(QByteArrayView message, int symbolAt);
    ConfirmationTexts Texts() const;
};
