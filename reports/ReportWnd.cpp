/*
 * Takes the host's report packets from posted messages, queues them and handles them one after
 * another. Packets of broadcast reports go straight to the market's report generator. Those of
 * interactive reports are gathered in fixed-size slots, written to a spool file and replayed
 * through the generator when the connection has finished. A start message resets the state of the
 * previous download, and the finish message replays, prints and clears the download flag. The
 * current market, set by each packet, picks the generator and the folder for the helpers.
 */
#include "reports/ReportWnd.h"

#include "platform/fs/Drives.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "reports/ReportRequest.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kReportWndConnectReply = 1901;
constexpr int kReportWndOutage = 5294;
// The record's type letter stands right behind the header, at offset 40, so a report packet has to
// be longer than this.
constexpr int kReportWndHeaderSize = 40;

// Picks the route of a packet: true sends it straight to the generator, while any other code has
// to be an interactive report's or the packet is dropped.
bool ReportWndIsBroadcast(int code) {
    switch (code) {
    case ReportCode::kMarketStatisticsCm:
    case ReportCode::kMarketStatistics:
    case ReportCode::kMarketIndices:
    case ReportCode::kSpreadMarketStatistics:
    case 1837:
    case 1838:
    case 1839:
        return true;
    default:
        return false;
    }
}

// Gives 0 when no logon window is open; the callers then skip their post.
win::HWND ReportWndLogon() {
    const CMDIChildView* logon = CMDIChildView::InSlot(kWndLogon, 0);
    return logon ? logon->GetSafeHwnd() : 0;
}

} // namespace

const ViewClass CReportWnd::kClass{
    "CReportWnd", [] { return static_cast<CMDIChildView*>(new win::Final<CReportWnd>); }};

CReportWnd::CReportWnd()
    : m_pStatusDlg(std::make_unique<win::Final<CReportDownloadStatusDlg>>()),
      m_Batch(kBatchSlots * kSlotSize, '\0') {
    m_nWindowKind = kWndReport;
    setObjectName(QStringLiteral("CReportWnd"));
    // The handle is made before the loop below passes the dialog's window to both generators.
    m_pStatusDlg->CreateHandle();
    for (CReportGenerator* generator : {static_cast<CReportGenerator*>(&m_CmGenerator),
                                        static_cast<CReportGenerator*>(&m_DerivGenerator)}) {
        generator->SetStatusWindow(m_pStatusDlg->GetSafeHwnd());
        // Reports start as complete, and a lost or refused packet takes the mark away.
        for (int report = 0; report < kInteractiveReports; ++report)
            generator->SetComplete(report, true);
    }

    // The lParam is the handle of a pool block and the high word of the wParam its length. The
    // request is unpacked and used before the block is wiped, and the block is given back even
    // when it could not be locked.
    OnMessage(Msg::StartReportDownload, [this](win::WPARAM w, win::LPARAM l) {
        const auto handle = static_cast<intptr_t>(l);
        uint8_t* data = nullptr;
        if (gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock) && data) {
            const qsizetype length = win::HIWORD(static_cast<std::uint32_t>(w));
            if (const auto request = UnpackReportDownloadRequest(
                    QByteArrayView(reinterpret_cast<const char*>(data), length)))
                OnStartDownload(*request);
            // The block held the password.
            std::memset(data, 0, size_t(length));
        }
        gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
        return win::LRESULT{0};
    });
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(Msg::ReportFinished, [this](win::WPARAM, win::LPARAM) {
        // The finish is only noted here, so that packets already queued are handled before it.
        m_bFinishHeld = true;
        HandleInOrder();
        return win::LRESULT{0};
    });
    // It has no state to store when the user's settings are saved: it takes the save.
    OnMessage(Msg::SaveUserSettings, [](win::WPARAM, win::LPARAM) { return win::LRESULT{1}; });
}

CReportWnd::~CReportWnd() = default;

// Null for any other market. OnStartDownload and OnReportPacket test for it, which lets the packet
// helpers dereference the result.
CReportGenerator* CReportWnd::Generator(int market) {
    if (market == kMarketCD) return &m_DerivGenerator;
    if (market == kMarketCM) return &m_CmGenerator;
    return nullptr;
}

// Empty when the market's folder is not known, which StoreRecord takes as a failure to open the
// spool.
QString CReportWnd::SpoolPath(int market) const {
    const QString folder = ReportFolder(market);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("replay.sto");
}

// The folder shown is that of the current market, so m_nMarket has to be set before the call. The
// length posted counts one byte more than the text, for its closing zero.
void CReportWnd::ShowStatus(std::uint16_t stringId, bool withFolder) {
    QByteArray text = StringTable::Load(stringId);
    if (withFolder) {
        QByteArray folder = ReportFolder(m_nMarket).toLatin1();
        if (folder.endsWith('\\')) folder.chop(1);
        text += "Dir:" + folder + ".Please Wait....";
    }
    if (const win::HWND logon = ReportWndLogon())
        gHandler.PostDataMessage(logon, Msg::ReportStatusLine, 0, text.constData(),
                                 int(text.size()) + 1);
}

// Clears what the previous download left: counters, ids, the failure mark and the reports'
// complete marks. A request for a market without a generator changes nothing.
void CReportWnd::OnStartDownload(const ReportDownloadRequest& request) {
    CReportGenerator* generator = Generator(request.market);
    if (!generator) {
        qWarning("Report download of market %d refused: no report generator for it",
                 int(request.market));
        return;
    }
    m_nMarket = request.market;
    generator->RequestReportDownload(request);
    m_bHeaderCaptured = false;
    m_strUserId.clear();
    m_strMemberId.clear();
    m_nPacketsReceived = 0;
    m_nPacketsAnnounced = 0;
    m_nSlotsWritten = 0;
    m_bBroadcast = false;
    m_nRecordsStored = 0;
    for (int report = 0; report < kInteractiveReports; ++report)
        generator->SetComplete(report, true);
    generator->ClearInteractiveStopped();
    m_bFirstRecord = true;
    // A spool still open belongs to a download that never reached its finish. It is closed without
    // a replay, and its slot count is already back to 0.
    if (m_bSpoolOpen) m_Spool.close();
    m_bSpoolOpen = false;
    m_bStoreFailed = false;
    m_nBatchIndex = 0;
    m_nProgressInterval = 50;
}

win::LRESULT CReportWnd::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto handle = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock) && data) {
        const auto word = static_cast<std::uint32_t>(wParam);
        // The bytes are copied out so that the block can be freed before the packet's turn comes.
        // The high word of the wParam is the length and its low byte the market.
        m_HeldPackets.emplace_back(
            QByteArray(reinterpret_cast<const char*>(data), qsizetype(win::HIWORD(word))),
            int(word & 0xFF));
    }
    gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
    HandleInOrder();
    return 0;
}

// If handling a packet lets further messages in, the nested call returns at once and the outer
// loop picks up what was queued. The finish is taken only when no packet is left, so the replay
// sees the whole download.
void CReportWnd::HandleInOrder() {
    if (m_bHandling) return;
    m_bHandling = true;
    for (;;) {
        if (!m_HeldPackets.empty()) {
            // The packet is moved out of the queue first, so this copy owns its bytes while nested
            // messages add to the queue.
            const auto [packet, market] = std::move(m_HeldPackets.front());
            m_HeldPackets.pop_front();
            OnReportPacket(packet, market);
        } else if (m_bFinishHeld) {
            m_bFinishHeld = false;
            OnConnectionFinished();
        } else {
            break;
        }
    }
    m_bHandling = false;
}

void CReportWnd::OnReportPacket(QByteArrayView packet, int market) {
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(packet);
    if (!header) return;
    const int code = header->transCode;
    m_nMarket = std::int16_t(market);
    if (code == kReportWndConnectReply) {
        // The length is also the number of bytes posted on, so a shorter reply is refused rather
        // than read past its end.
        const int length = market == 0 ? 210 : 214;
        if (packet.size() < length) {
            qWarning("Report connection reply refused: %lld bytes", qlonglong(packet.size()));
            return;
        }
        if (const win::HWND logon = ReportWndLogon())
            gHandler.PostDataMessage(logon, Msg::ReportConnectReply, std::uint16_t(market),
                                     packet.data(), length);
        return;
    }
    if (code == kReportWndOutage) {
        // The value is the two bytes at offset 42, hence the 44 bytes. 1 shows the start text, 0
        // the end text, and other values show nothing.
        if (gApp.m_Sessions[kMarketCD].m_bLoggedOn || packet.size() < 44) return;
        const std::int16_t value = FromWire(ReadAt<std::int16_t>(packet.data(), 42));
        if (value == 1) ShowStatus(IDS_RPT_OUTAGE_START, false);
        if (value == 0) ShowStatus(IDS_RPT_OUTAGE_END, false);
        return;
    }
    const bool broadcast = ReportWndIsBroadcast(code);
    if (!broadcast && CReportGenerator::InteractiveReportOf(code) < 0) return;
    // Both handlers below read the type letter at offset 40 without a further test.
    if (packet.size() <= kReportWndHeaderSize) return;
    if (!Generator(market)) {
        qWarning("Report packet %d of market %d dropped: no report generator for it", code, market);
        return;
    }
    // The ids are taken once per download. 82 bytes cover the wider read, four bytes at offset 78;
    // a shorter packet leaves the ids to a later one.
    if (!m_bHeaderCaptured && packet.size() >= 82) {
        // The capital market's header carries the user id in 16 bits.
        const std::int32_t user = market == kMarketCM
                                      ? FromWire(ReadAt<std::int16_t>(packet.data(), 78))
                                      : FromWire(ReadAt<std::int32_t>(packet.data(), 78));
        // Padded to four places: 7 becomes three blanks and "7". 12345 still fits in five
        // characters, while 123456 is refused and the member id is taken all the same.
        const QString text = QString::asprintf("%4d", int(user));
        // The user id text holds five characters: a longer id is not taken.
        if (text.size() <= 5)
            m_strUserId = text;
        else
            qWarning("Report user id %d refused: longer than five characters", int(user));
        m_strMemberId = QString::fromLatin1(FieldText(packet.data() + 48, 5));
        m_pStatusDlg->SetIds(m_strUserId, m_strMemberId);
        m_bHeaderCaptured = true;
    }
    if (broadcast)
        OnBroadcastPacket(packet, code);
    else
        OnInteractivePacket(packet, code);
}

void CReportWnd::OnBroadcastPacket(QByteArrayView packet, int code) {
    const bool spread = code == ReportCode::kSpreadMarketStatistics;
    // The status line is shown for the first packet and not again until a 'T' record has ended the
    // broadcast.
    if (!m_bBroadcast) {
        m_bBroadcast = true;
        ShowStatus(spread ? IDS_RPT_SPREAD_BHAV_BROADCASTING : IDS_RPT_BHAV_BROADCASTING, true);
    }
    Generator(m_nMarket)->DispatchReportPacket(packet, m_nMarket);
    if (packet[40] == 'T') {
        m_bBroadcast = false;
        ShowStatus(spread ? IDS_RPT_SPREAD_BHAV_DONE : IDS_RPT_BHAV_DONE, false);
    }
}

void CReportWnd::OnInteractivePacket(QByteArrayView packet, int code) {
    CReportGenerator& generator = *Generator(m_nMarket);
    // Flag 2 marks a download under way: the first interactive packet sets it, and
    // OnConnectionFinished does nothing without it. Flag 1 makes StoreRecord gather records into
    // batches.
    if (!generator.GetDownloadFlag(2)) {
        generator.SetDownloadFlag(2, 1);
        ShowStatus(IDS_RPT_DOWNLOADING_IN, true);
        generator.SetDownloadFlag(1, 1);
    }
    const char type = packet[40];
    // An 'H' record starts the count again for its report, counting itself as 1.
    if (type == 'H') {
        m_nPacketsReceived = 1;
    } else if (type == 'T') {
        // The acknowledgement: the trailer's header as it came.
        gHandler.PostDataMessage(gApp.m_hReportNetworkWnd[m_nMarket].load(), Msg::SendRequest,
                                 1274, packet.data(), kReportWndHeaderSize);
        ++m_nPacketsReceived;
        // The announced number includes the 'H' and 'T' records: with three records between them
        // the trailer has to say 5. A trailer too short to hold the number gives -1, which never
        // matches, so its report is marked incomplete.
        m_nPacketsAnnounced =
            packet.size() >= 46 ? FromWire(ReadAt<std::int32_t>(packet.data(), 42)) : -1;
        if (m_nPacketsAnnounced != m_nPacketsReceived)
            generator.SetComplete(CReportGenerator::InteractiveReportOf(code), false);
    } else {
        ++m_nPacketsReceived;
    }
    m_pStatusDlg->SetMarket(m_nMarket);
    // Once the spool has failed the download keeps nothing more: its reports are incomplete.
    if (m_bStoreFailed || !StoreRecord(packet)) {
        // Runs for each packet after a failure, so that every report still arriving is marked;
        // StopStoring shows its error just the first time.
        MarkIncomplete(code);
        StopStoring();
        return;
    }
    ++m_nRecordsStored;
    if (m_pStatusDlg->Armed()) {
        m_pStatusDlg->Prepare();
        // Modal for the user, while this window keeps taking the packets of the download.
        m_pStatusDlg->setWindowModality(Qt::ApplicationModal);
        m_pStatusDlg->show();
    }
    // The first record takes the dialog's full number of steps as the budget. Later every 50th
    // record takes a step until a quarter is left for the replay: of 20 steps, 5 stay.
    if (m_bFirstRecord) {
        m_nStepsLeft = std::int16_t(m_pStatusDlg->StepCount());
        StepProgress();
        m_bFirstRecord = false;
    } else if (m_nProgressInterval > 0 && m_nRecordsStored % m_nProgressInterval == 0 &&
               m_nStepsLeft > m_pStatusDlg->StepCount() / 4) {
        StepProgress();
    }
}

// Moves the dialog and the count of steps left together; a step made elsewhere would let them
// drift apart.
void CReportWnd::StepProgress() {
    m_pStatusDlg->Step();
    --m_nStepsLeft;
}

// False means that the spool itself failed and storing has to stop. A packet refused for its size
// gives true, so that the download goes on with just its report incomplete.
bool CReportWnd::StoreRecord(QByteArrayView packet) {
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(packet);
    const int length = header ? header->length : 0;
    if (length < kReportWndHeaderSize || length > kSlotSize || length > packet.size()) {
        // A packet that does not fit its slot is not kept; its report is incomplete.
        qWarning("Report packet of %d bytes refused (%lld received)", length,
                 qlonglong(packet.size()));
        if (header) MarkIncomplete(header->transCode);
        return true;
    }
    // Opened with the first record to be kept, so a download without one creates no spool.
    if (!m_bSpoolOpen) {
        const QString path = SpoolPath(m_nMarket);
        if (path.isEmpty() || !CreateReportFolders(path) ||
            m_Spool.open(path, zfs::TextFile::Mode::Write) != zfs::ERROR_SUCCESS)
            return false;
        m_bSpoolOpen = true;
        m_nBatchIndex = 0;
    }
    if (Generator(m_nMarket)->GetDownloadFlag(1)) {
        char* slot = m_Batch.data() + qsizetype(m_nBatchIndex) * kSlotSize;
        // Clears the rest of the record that used this slot in the batch before, which a shorter
        // one would not cover.
        std::memset(slot, 0, kSlotSize);
        std::memcpy(slot, packet.data(), size_t(length));
        if (m_nBatchIndex == kBatchSlots - 1) {
            m_nBatchIndex = 0;
            return WriteBatch(kBatchSlots);
        }
        ++m_nBatchIndex;
        return true;
    }
    // Without batching a record still fills a whole slot, because the replay reads the file in
    // steps of kSlotSize.
    QByteArray slot(kSlotSize, '\0');
    std::memcpy(slot.data(), packet.data(), size_t(length));
    if (!m_Spool.writeRaw(slot.constData(), kSlotSize)) return false;
    ++m_nSlotsWritten;
    return true;
}

// Counts the slots only when the whole batch was written, so the replay never reaches the bytes of
// a failed write. After a failure the report of each slot is marked incomplete, as one batch can
// hold records of several reports.
bool CReportWnd::WriteBatch(int count) {
    if (m_Spool.writeRaw(m_Batch.constData(), qint64(count) * kSlotSize)) {
        m_nSlotsWritten += count;
        return true;
    }
    for (int i = 0; i < count; ++i)
        if (const auto header = ReadMessage<MessageHeader>(
                QByteArrayView(m_Batch).sliced(qsizetype(i) * kSlotSize, kSlotSize)))
            MarkIncomplete(header->transCode);
    return false;
}

void CReportWnd::MarkIncomplete(int code) {
    const int report = CReportGenerator::InteractiveReportOf(code);
    // A code that is no interactive report's has no mark to clear and is ignored.
    if (report >= 0) Generator(m_nMarket)->SetComplete(report, false);
}

// Shows the error once per download; the mark stays until OnStartDownload clears it.
void CReportWnd::StopStoring() {
    if (m_bStoreFailed) return;
    m_bStoreFailed = true;
    CReportGenerator::ShowStoreError();
}

void CReportWnd::OnConnectionFinished() {
    m_pStatusDlg->SetMarket(m_nMarket);
    m_pStatusDlg->SetIds(m_strUserId, m_strMemberId);
    CReportGenerator* generator = Generator(m_nMarket);
    if (!generator || !generator->GetDownloadFlag(2)) return;
    StepProgress();
    // The replay comes before the test below because its own failure, or a report that stops
    // during it, also makes the download a failed one.
    if (!ReplaySpool()) StopStoring();
    // A download that lost packets, or whose reports could not be written, ends as a failure:
    // the dialog says so, and its reports that did end print only when the user says so.
    if (m_bStoreFailed || generator->InteractiveReportStopped())
        m_pStatusDlg->OnDownloadFailed(CReportGenerator::StoreErrorText());
    m_pStatusDlg->Arm();
    // Printing comes before the marks are reset, so that they still tell this download's
    // incomplete reports while it runs.
    generator->ConfirmPrint(1);
    generator->SetDownloadFlag(2, 0);
    for (int report = 0; report < kInteractiveReports; ++report)
        generator->SetComplete(report, true);
}

// Writes out what the batch still holds, then hands the spooled slots to the generator in the
// order they came. The result is false when a write, the opening or a read failed, though slots
// read before that were already handed over.
bool CReportWnd::ReplaySpool() {
    CReportGenerator& generator = *Generator(m_nMarket);
    bool kept = true;
    if (m_bSpoolOpen) {
        // The last batch is rarely full, so only its used slots are written. After a failed store
        // it is left out.
        if (generator.GetDownloadFlag(1) && m_nBatchIndex > 0 && !m_bStoreFailed)
            kept = WriteBatch(m_nBatchIndex);
        m_nBatchIndex = 0;
        // The flush stands first so that it runs even when the batch was not written.
        kept = m_Spool.flush() && kept;
        m_Spool.close();
        m_bSpoolOpen = false;
    }
    // Only the slots written whole are the download's: what a failed write left is not.
    const int perStep = m_nStepsLeft > 0 ? std::max(1, m_nSlotsWritten / m_nStepsLeft) : 0;
    zfs::TextFile spool;
    if (m_nSlotsWritten > 0 &&
        spool.open(SpoolPath(m_nMarket), zfs::TextFile::Mode::Read) != zfs::ERROR_SUCCESS)
        return false;
    QByteArray slot(kSlotSize, '\0');
    for (int count = 1; count <= m_nSlotsWritten; ++count) {
        if (spool.readRaw(slot.data(), kSlotSize) != kSlotSize) {
            kept = false;
            break;
        }
        // The generator gets the whole slot, zeros behind the record included, and not the length
        // that was received.
        generator.DispatchReportPacket(slot, m_nMarket);
        if (perStep > 0 && count % perStep == 0 && m_nStepsLeft > 0) StepProgress();
    }
    // Uses up what the division left over: 3 slots with 5 steps left take 3 in the loop and 2
    // here.
    while (m_nStepsLeft > 0)
        StepProgress();
    return kept;
}

void InstallReportWindow() {
    // The class is passed by pointer, which stays valid because kClass is a static object.
    CWindowCreator::SetViewClass(kWndReport, &CReportWnd::kClass);
}
