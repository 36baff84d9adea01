#pragma once

// CMessageFormatter: the message formatter of the currency-derivatives market (market 1), the
// one the message server owns. It adds the market's own codes to the shared ones and formats
// the messages of every family.

#include "messages/MessageFormatterBase.h"

#include <functional>
#include <optional>
#include <vector>

class CHostTransaction;
struct ConfirmationTexts;

class CMessageFormatter : public CMessageFormatterBase {
public:
    static constexpr int kMarket = 1;

    // filters: the message server's pair of online filters.
    explicit CMessageFormatter(COnlineFilterDlg* const* filters);

    // The message-area lines of an exercise or position-liquidation answer (4001 ... 4010)
    // after the prefix on line 1; it writes nothing for a message too short for its layout.
    // Installed at start-up, before the message server's thread starts.
    using ExPlTexts = std::function<bool(QByteArrayView message, MessageRecord& record)>;
    static ExPlTexts s_fnExPlTexts;

    // 1 from the host's start of the message-area download to the end of its last part.
    void SetDownloading(int downloading) { m_bDownloading = downloading; }
    int IsDownloading() const { return m_bDownloading; }

    // While a group of confirmations is applied, the slips and the dialog's copies its
    // messages would post are held: posted by ReleasePosts once the group is committed, thrown
    // away by DropPosts when it was not (its messages are then formatted again, one by one).
    void HoldPosts() { m_held.emplace(); }
    void ReleasePosts();
    void DropPosts() { m_held.reset(); }

protected:
    void Format(MessageFamily family, QByteArrayView message, MessageRecord* record,
                MessageFlags* flags) override;

private:
    // The confirmation families: the operation of the message's code in the family its
    // selector picks, with what the formatter does around it: the prefix, the line count, the
    // decimals of the message's symbol, the slip and the copy for the Give up Trades dialog.
    // 0 when the message is to be neither shown nor stored (a trade stored before).
    int RunOperation(MessageFamily family, QByteArrayView message, MessageRecord& record);
    void FormatSpreadOrder(QByteArrayView message, MessageRecord& record);
    // The exchange's and the session's messages. The session's status words move only once the
    // market's message area is ready, so that the download's replay does not move them again.
    void FormatMarketStatus(QByteArrayView message, MessageRecord& record, MessageFlags& flags);
    void FormatJournalMessage(QByteArrayView message, MessageRecord& record, MessageFlags& flags);
    void FormatSecurityStatus(QByteArrayView message, MessageRecord& record, MessageFlags& flags);
    void FormatTurnoverAlert(QByteArrayView message, MessageRecord& record, MessageFlags& flags);
    void FormatOutage(QByteArrayView message, MessageRecord& record);
    void FormatGeneralMessage(QByteArrayView message, MessageRecord& record, MessageFlags& flags);
    void FormatSignOnOff(QByteArrayView message, MessageRecord& record);
    void FormatUnlockRequest(QByteArrayView message, MessageRecord& record, MessageFlags& flags);
    // The contracts' statuses of a status list into the local database; a list whose count
    // overstates the message is refused whole.
    void StoreSecurityStatusList(QByteArrayView message);
    // A contract's opening (6013): its status and its at-the-opening orders in the local
    // database.
    void StoreTokenUpdate(QByteArrayView message);
    // The branch (5717) and user (5731) order value limits; the user's own limits also bound
    // the session's order value limit, outside the download.
    void FormatValueLimits(QByteArrayView message, MessageRecord& record, MessageFlags& flags);
    // The dealer's (5733) and dealer spread (5772) order value and quantity limits.
    void FormatDealerLimits(QByteArrayView message, MessageRecord& record, MessageFlags& flags);
    void FormatStopLossTriggered(QByteArrayView message, MessageRecord& record);
    void FormatExPlReply(QByteArrayView message, MessageRecord& record);
    // The host's new index value of an order (2012), into its current record.
    void UpdateOrderIndex(QByteArrayView message);
    // The host-transaction object, told the decimals of the message's symbol at an offset
    // (none when negative).
    CHostTransaction& Host(QByteArrayView message, int symbolAt);
    ConfirmationTexts Texts() const;
    // Posts now, or holds the post while posts are held.
    void Post(std::function<void()> post);

    std::optional<std::vector<std::function<void()>>> m_held;
};
