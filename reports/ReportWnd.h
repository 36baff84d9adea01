#pragma once

// CReportWnd: the hidden window (kind 42) that receives every report packet of the exchange.
// Broadcast reports (market statistics, market indices, spread market statistics) go to the
// market's report generator as they arrive. A download of one user's interactive reports
// (open orders, order log, trades, spread order log, spread trades) runs over a report
// connection of its own: the window starts it (1273), counts and acknowledges each report at
// its trailer, keeps every packet in the spool "replay.sto" (512-byte slots, one packet each)
// and hands the spool to the generator when the connection has finished (1275). It drives the
// Reports Download Status dialog and tells the logon window how the download goes (1276, 1277).
//
// Each market has its generator: market 0 the capital market's, market 1 the currency
// derivatives'.

#include "platform/fs/TextFile.h"
#include "reports/CmReportGenerator.h"
#include "reports/DerivReportGenerator.h"
#include "reports/ReportDialogs.h"
#include "shell/MDIChildView.h"
#include "shell/MDIWindowCreateInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <utility>

class CReportWnd : public CMDIChildView {
    Q_OBJECT
public:
    static constexpr int kSlotSize = 512;
    static constexpr int kBatchSlots = 127;
    static const ViewClass kClass;

    CReportWnd();
    ~CReportWnd() override;

    // A status line to the logon window, with the report folder when `withFolder`.
    virtual void ShowStatus(std::uint16_t stringId, bool withFolder);

    // The message handlers, by what they carry.
    void OnStartDownload(const ReportDownloadRequest& request);
    void OnReportPacket(QByteArrayView packet, int market);
    void OnConnectionFinished();

    // The generator of a market; null for a market without one.
    CReportGenerator* Generator(int market);
    CDerivReportGenerator& DerivGenerator() { return m_DerivGenerator; }
    CCmReportGenerator& CmGenerator() { return m_CmGenerator; }
    CReportDownloadStatusDlg& StatusDialog() { return *m_pStatusDlg; }
    const QString& UserIdText() const { return m_strUserId; }
    const QString& MemberIdText() const { return m_strMemberId; }
    int PacketsReceived() const { return m_nPacketsReceived; }
    int SlotsWritten() const { return m_nSlotsWritten; }
    int BatchIndex() const { return m_nBatchIndex; }
    QString SpoolPath(int market) const;

private:
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    // Handles the held packets in their order, then a held end of the connection; does nothing
    // while one is being handled (its report may ask a question, whose dialog lets the packets
    // that follow arrive): they wait for it.
    void HandleInOrder();
    void OnBroadcastPacket(QByteArrayView packet, int code);
    void OnInteractivePacket(QByteArrayView packet, int code);
    // Keeps a packet in the spool; false when the spool cannot be opened or written.
    bool StoreRecord(QByteArrayView packet);
    // Writes the first `count` slots of the batch; false, their reports marked incomplete, when
    // the spool does not take them.
    bool WriteBatch(int count);
    // Writes what is left of the batch, closes the spool and hands the slots it holds whole to
    // the generator; false when the last packets could not be kept or the spool not read.
    bool ReplaySpool();
    // The spool failed: told once, the download stores nothing more.
    void StopStoring();
    void MarkIncomplete(int code);
    void StepProgress();

    CDerivReportGenerator m_DerivGenerator;
    CCmReportGenerator m_CmGenerator;
    std::unique_ptr<win::Final<CReportDownloadStatusDlg>> m_pStatusDlg;
    int m_nPacketsReceived = 0;
    int m_nPacketsAnnounced = 0;
    std::int16_t m_nMarket = 1;
    bool m_bBroadcast = false;
    zfs::TextFile m_Spool;
    bool m_bSpoolOpen = false;
    bool m_bStoreFailed = false; // the spool failed in this download
    int m_nBatchIndex = 0;
    QByteArray m_Batch; // kBatchSlots slots of kSlotSize bytes
    int m_nSlotsWritten = 0;
    std::int16_t m_nStepsLeft = 0;
    QString m_strUserId;
    QString m_strMemberId;
    bool m_bHeaderCaptured = false;
    bool m_bFirstRecord = true;
    int m_nRecordsStored = 0;
    std::int16_t m_nProgressInterval = 0;
    std::deque<std::pair<QByteArray, int>> m_HeldPackets; // packet, market
    bool m_bFinishHeld = false;
    bool m_bHandling = false;
};

// Enters the report window as the view of its kind.
void InstallReportWindow();
