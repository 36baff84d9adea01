/*
 * Turns host packets and broadcasts into buy-back records, keeps them in the local database and
 * shows them from there in a list that can be printed. OnHostMessage passes a block to OnReply or
 * OnBroadcast, which write to the database; ShowBuyBacks then rebuilds the rows from it, so the
 * list holds no data of its own. The static s_bDownload decides whether a showing asks the host or
 * just redraws. RequestList sets m_nReceived to zero and OnReply advances it, so the packets of
 * one download must be handled in the order they arrive.
 */
#include "posttrade/BuyBackTradesDlg.h"

#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "printing/ListReport.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "responses/BuyBackMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/DialogParts.h"
#include "shell/UserTypes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

namespace {

constexpr int kBuyBackPrintWidth = 100;

struct BuyBackColumn {
    const char* title;
    Qt::Alignment align;
    int width;
};
// The order is a contract: ShowBuyBacks fills its texts by position, and OnItemChanged takes
// column 0 as the symbol and column 1 as the series. A column moved here has to move there too.
constexpr BuyBackColumn kBuyBackColumns[] = {
    {"Symbol", Qt::AlignLeft, 80},           {"Series", Qt::AlignHCenter, 43},
    {"Low Prc. Today", Qt::AlignRight, 80},  {"High Prc. Today", Qt::AlignRight, 80},
    {"Wt. Avg. Today", Qt::AlignRight, 80},  {"Volume Today", Qt::AlignRight, 80},
    {"Prev. Volume", Qt::AlignRight, 80},    {"Prev. Low Prc.", Qt::AlignRight, 80},
    {"Prev. High Prc.", Qt::AlignRight, 80}, {"Prev. Wt. Avg.", Qt::AlignRight, 80},
    {"Total Volume", Qt::AlignRight, 80},    {"Start Date", Qt::AlignHCenter, 80},
    {"End Date", Qt::AlignHCenter, 80},
};
constexpr int kBuyBackColumnCount = int(std::size(kBuyBackColumns));

// The value is in hundredths and is shown with two decimals: 12345 becomes "123.45", and 5 becomes
// "0.05".
QString BuyBackPrice(int32_t hundredths) {
    return QString::asprintf("%-.2f", hundredths / 100.0);
}

QString BuyBackDate(int32_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDateTime(hostTime, &date, nullptr);
    return QString::fromLatin1(date);
}

QPushButton* BuyBackButton(QWidget* parent, const QString& text, int id) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(win::DialogItemName(id));
    // Enter closes nothing: no button is pressed by it.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

bool CBuyBackTradesDlg::s_bDownload = true;

CBuyBackTradesDlg::CBuyBackTradesDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Buy Back Trades"));
    DialogParts::UseDialogFont(this);
    BuildControls();
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
}

CBuyBackTradesDlg::~CBuyBackTradesDlg() {
    // The flag is static and outlives the object. Without this a dialog made later in the same run
    // would show the stored records and not ask the host.
    s_bDownload = true;
}

void CBuyBackTradesDlg::BuildControls() {
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(win::DialogItemName(kIdList));
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setColumnCount(kBuyBackColumnCount);
    m_pList->setAlternatingRowColors(true);
    QTreeWidgetItem* header = m_pList->headerItem();
    int listWidth = 0;
    for (int c = 0; c < kBuyBackColumnCount; ++c) {
        header->setText(c, QLatin1String(kBuyBackColumns[c].title));
        header->setTextAlignment(c, kBuyBackColumns[c].align | Qt::AlignVCenter);
        // Twelve pixels are added to each table width. Twelve columns of 80 and one of 43 make
        // 1003, plus 13 times 12 gives 1159, so the resize below opens the window 1199 wide.
        const int width = kBuyBackColumns[c].width + 12;
        m_pList->setColumnWidth(c, width);
        listWidth += width;
    }
    m_pList->header()->setStretchLastSection(false);

    m_pSymbol = new QLabel(this);
    m_pSymbol->setObjectName(win::DialogItemName(kIdSymbol));
    m_pSeries = new QLabel(this);
    m_pSeries->setObjectName(win::DialogItemName(kIdSeries));
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(win::DialogItemName(kIdStatus));
    m_pStatus->setFrameShape(QFrame::Panel);
    m_pStatus->setFrameShadow(QFrame::Sunken);
    m_pPrint = BuyBackButton(this, QStringLiteral("&Print"), kIdPrint);
    m_pExit = BuyBackButton(this, QStringLiteral("E&xit"), kIdExit);
    // There is nothing to print yet; ShowBuyBacks enables the button once it has rows and disables
    // it again when the store is empty.
    m_pPrint->setEnabled(false);

    auto* selected = new QHBoxLayout;
    selected->addWidget(m_pSymbol);
    selected->addSpacing(12);
    selected->addWidget(m_pSeries);
    selected->addStretch();
    selected->addWidget(m_pPrint);
    selected->addWidget(m_pExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(selected);
    layout->addWidget(m_pStatus);
    // Every column in view without scrolling.
    resize(listWidth + 40, 360);

    connect(m_pPrint, &QPushButton::clicked, this, &CBuyBackTradesDlg::OnPrint);
    connect(m_pExit, &QPushButton::clicked, this, &CBuyBackTradesDlg::reject);
    connect(m_pList, &QTreeWidget::currentItemChanged, this, &CBuyBackTradesDlg::OnItemChanged);
}

QString CBuyBackTradesDlg::StatusText() const {
    return m_pStatus->text();
}

void CBuyBackTradesDlg::SetStatus(const QString& text) {
    m_pStatus->setText(text);
}

// The base class's reject is not called, so no rejected or finished signal goes out. The object
// and its message handler stay alive, and records keep being stored while it is hidden.
void CBuyBackTradesDlg::reject() {
    hide();
}

// The flag is cleared by the last packet, not by the request, so showing the dialog again before a
// download has finished starts the download anew.
void CBuyBackTradesDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (s_bDownload)
        RequestList();
    else
        ShowBuyBacks();
    // Centred on the screen the dialog is on.
    if (const QScreen* screen = this->screen()) {
        // The frame rectangle includes the title bar and borders, and move() places that same
        // frame, so the whole window is centred and not just its contents.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CBuyBackTradesDlg::RequestList() {
    // OnReply measures each packet's running total against this count, so it has to be zero before
    // the new request can be answered.
    m_nReceived = 0;
    SetStatus(QStringLiteral("Sending Message to Host..."));
    m_pPrint->setEnabled(false);
    BuyBackRequest request;
    // Clears padding and unset fields so that no stray stack bytes are sent. It must come before
    // the header fields are filled in.
    std::memset(&request, 0, sizeof request);
    std::memcpy(request.header.twoChars, "  ", 2);
    request.header.transCode = TransCode::BuyBackRequest;
    request.header.length = int16_t(sizeof request);
    gHandler.PostDataMessage(gHandler.GetInteractiveWindow(kMarketCM), Msg::SendRequest, 0,
                             &request, int(sizeof request));
    SetStatus(QStringLiteral("Waiting for Host to reply..."));
}

// wParam packs two values: the message length in the high word and the market in the low byte. For
// example 0x00C80102 means 200 bytes from market 2, and the 1 in the second byte is masked off.
win::LRESULT CBuyBackTradesDlg::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data) {
        const auto word = static_cast<std::uint32_t>(wParam);
        const QByteArrayView message(reinterpret_cast<const char*>(data), win::HIWORD(word));
        // The market is the low byte (a broadcast link puts its own in the high byte).
        const int market = int(word & 0xFF);
        // The code is read at a fixed offset, so a block shorter than the header is dropped first.
        // OnReply also relies on this check when it uses the header without testing it.
        if (message.size() >= qsizetype(sizeof(MessageHeader))) {
            const int16_t code =
                ReadAt<int16_t>(message.data(), offsetof(MessageHeader, transCode));
            if (code == TransCode::BuyBackReply) OnReply(message);
            // The derivatives market's spread broadcast has the same code: only the capital
            // market's is a buy-back change.
            else if (code == TransCode::BuyBackBcast && market == kMarketCM)
                OnBroadcast(message);
        }
    }
    // Runs on every path, also when the lock failed or the code was not recognised. The message
    // view points into this block, so the handlers must be done with it by now.
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

// The host sends a running total, not a count per packet. With 10 records received and a total of
// 14, entries 0 to 3 are new and the count becomes 14, provided 4 is within the packet's slots.
void CBuyBackTradesDlg::OnReply(QByteArrayView message) {
    const auto header = ReadMessage<MessageHeader>(message);
    if (header->errorCode != 0) {
        QString text;
        gHandler.GetReplyErrorText(message.data(), int(message.size()), text, 0, false);
        win::MessageBox(GetSafeHwnd(), text, windowTitle(), win::MB_OK | win::MB_ICONWARNING);
        // The download flag stays set after an error, so the next showing asks the host again.
        SetStatus(QString());
        return;
    }
    const auto reply = ReadMessage<BuyBackReply>(message);
    const int sentSoFar = reply ? int(FromWire(reply->sentSoFar)) : -1;
    const int fresh = sentSoFar - m_nReceived;
    // This bounds the loop over the fixed entries array. Zero new records is accepted, because
    // such a packet may still be the last one. A refused packet leaves the count as it was.
    if (!reply || fresh < 0 || fresh > BuyBackWire::kSlots) {
        SetStatus(QStringLiteral("Buy back reply refused: its record count does not fit."));
        return;
    }
    for (int i = 0; i < fresh; ++i)
        gLocalDB->UpdateBuyBackLDB(BuyBackFromWire(reply->entries[i].record));
    m_nReceived += fresh;
    // Earlier packets are just stored; the list is rebuilt once, when the download is complete.
    if (reply->lastPacket == BuyBackWire::kLastPacket) {
        s_bDownload = false;
        ShowBuyBacks();
    }
}

void CBuyBackTradesDlg::OnBroadcast(QByteArrayView message) {
    const auto head = ReadMessage<BuyBackBcastHead>(message);
    const int count = head ? int(FromWire(head->count)) : -1;
    const qsizetype room = message.size() - qsizetype(sizeof(BuyBackBcastHead));
    // The product is taken in qsizetype so that a huge count cannot overflow an int and pass the
    // test. A missing head gives -1 and is refused by the first half.
    if (count < 0 || qsizetype(count) * qsizetype(sizeof(BuyBackWireRecord)) > room) {
        SetStatus(QStringLiteral("Buy back broadcast refused: its record count does not fit."));
        return;
    }
    for (int i = 0; i < count; ++i)
        gLocalDB->UpdateBuyBackLDB(BuyBackFromWire(ReadAt<BuyBackWireRecord>(
            message.data(), sizeof(BuyBackBcastHead) + size_t(i) * sizeof(BuyBackWireRecord))));
    // A hidden dialog needs no redraw, since its next showing reads the store or downloads the
    // list again.
    if (isVisible()) ShowBuyBacks();
}

void CBuyBackTradesDlg::ShowBuyBacks() {
    std::vector<BuyBackRecord> records;
    gLocalDB->GetAllBuyBackRecs(records);
    if (records.empty()) {
        m_pList->clear();
        m_pSymbol->clear();
        m_pSeries->clear();
        SetStatus(QStringLiteral("No Buy Backs"));
        m_pPrint->setEnabled(false);
        return;
    }
    // The selection is kept by row number, not by security. It must be read before clear() deletes
    // the items; with no current item the index is -1 and becomes row 0.
    const int selected = std::max(0, m_pList->indexOfTopLevelItem(m_pList->currentItem()));
    m_pList->clear();
    for (const BuyBackRecord& r : records) {
        auto* item = new QTreeWidgetItem(m_pList);
        // One text for each entry of kBuyBackColumns, in the same order. The total volume is not
        // stored but added up here from the previous and today's volumes.
        const QString texts[kBuyBackColumnCount] = {
            FieldString(r.symbol),
            FieldString(r.series),
            BuyBackPrice(r.lowToday),
            BuyBackPrice(r.highToday),
            BuyBackPrice(r.weightedAverageToday),
            QString::asprintf("%-.0f", r.volumeToday),
            QString::asprintf("%-.0f", r.previousVolume),
            BuyBackPrice(r.previousLow),
            BuyBackPrice(r.previousHigh),
            BuyBackPrice(r.previousWeightedAverage),
            QString::asprintf("%-.2f", r.previousVolume + r.volumeToday),
            BuyBackDate(r.startDate),
            BuyBackDate(r.endDate),
        };
        for (int c = 0; c < kBuyBackColumnCount; ++c) {
            item->setText(c, texts[c]);
            item->setTextAlignment(c, kBuyBackColumns[c].align | Qt::AlignVCenter);
        }
    }
    m_pPrint->setEnabled(true);
    // The list may have become shorter: with row 9 selected and 6 rows now, row 5 is chosen.
    const int row = std::min(selected, m_pList->topLevelItemCount() - 1);
    m_pList->setCurrentItem(m_pList->topLevelItem(row));
    OnItemChanged();
    SetStatus(QString());
    m_pList->setFocus();
}

void CBuyBackTradesDlg::OnItemChanged() {
    // There is no current item when the list has been cleared; both labels are then emptied.
    const QTreeWidgetItem* item = m_pList->currentItem();
    m_pSymbol->setText(item ? item->text(0) : QString());
    m_pSeries->setText(item ? item->text(1) : QString());
}

// A line of 160 characters gives a piece of 100, a piece of 60 and the dashes. A line of 100 or
// fewer gives an empty second piece, so each list line takes three printed lines.
QStringList CBuyBackTradesDlg::PrintBody() const {
    QStringList lines;
    CGlobalHandler::ListExportRequest request;
    request.list = m_pList->model();
    request.out = &lines;
    // Both limits name the last index to export, not a count, hence the minus one.
    request.lastRow = m_pList->topLevelItemCount() - 1;
    request.lastColumn = kBuyBackColumnCount - 1;
    request.header = true;
    request.clear = true;
    request.separator = QStringLiteral("   ");
    request.useFormat = true;
    gHandler.ExportListRows(request);
    QStringList body;
    for (const QString& line : lines)
        body << line.left(kBuyBackPrintWidth) << line.mid(kBuyBackPrintWidth)
             << QString(kBuyBackPrintWidth, QLatin1Char('-'));
    return body;
}

void CBuyBackTradesDlg::OnPrint() {
    // Each step is a condition for the next: nothing is built if printing is not possible, and no
    // print command is sent if the view could not be filled.
    if (!ListReport::CanPrint()) return;
    if (!ListReport::FillPrintView(QStringLiteral("BUY BACK TRADES  REPORT"),
                                   QStringLiteral("End of BUY BACK TRADES  REPORT"), PrintBody()))
        return;
    ListReport::SendPrintCommand(true);
}
