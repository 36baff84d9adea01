/*
 * Asks the host for the collateral limits of a member's codes and shows them in a modal dialog
 * that can sort, export and print them. exec() runs OnInitDialog, which sends the request; the
 * reply comes back in packets through OnHostMessage to OnReply, which gathers them in m_Rows and
 * fills the list only after the last one. Print and Export stay disabled until then. m_Rows keeps
 * the limits as received and is what gets sorted, while export and print read the display texts in
 * the list. The sort directions are static, so they are shared by successive dialogs.
 */
#include "limits/CollateralLimitView.h"

#include "platform/win/DialogItems.h"
#include "printing/ListReport.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/CsvText.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr char kCollViewUnlimitedText[] = "9999999";
const char* const kCollViewTitles[3] = {"TM/Participant ID", "TM/Participant Name", "Set Limit"};
constexpr int kCollViewWidths[3] = {100, 210, 100};

// Only the exact text "9999999" is replaced; "9999999.00" would show as it stands. The swap
// happens on the way to the list and m_Rows keeps the number, so sorting gets the received text,
// not the word.
QString CollViewShown(const QString& limit) {
    return limit == QLatin1String(kCollViewUnlimitedText) ? QStringLiteral("Unlimited") : limit;
}

} // namespace

int CCollateralLimitView::s_nSortDirection[3] = {0, 0, 0};

// A replaceable function, so an export can run without a real file dialog. OnExport treats an
// unset function like a cancelled choice.
std::function<QString(QWidget* parent)> CCollateralLimitView::s_fnChooseExportFile =
    [](QWidget* parent) {
        return ReportFile::AskExportFile(
            parent, ReportFile::ExportPath(QStringLiteral("CollateralLimitExport")),
            QStringLiteral("Comma Separated Value Files (*.csv)"), QStringLiteral("csv"));
    };

CCollateralLimitView::CCollateralLimitView(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QStringLiteral("Collateral Limit View"));
    DialogParts::UseDialogFont(this);
    auto* page = new QVBoxLayout(this);
    auto* ids = new QHBoxLayout;
    m_pPcmId = new QLineEdit(this);
    m_pPcmId->setObjectName(win::DialogItemName(kIdPcmId));
    m_pPcmName = new QLineEdit(this);
    m_pPcmName->setObjectName(win::DialogItemName(kIdPcmName));
    m_pPcmId->setEnabled(false);
    m_pPcmName->setEnabled(false);
    ids->addWidget(new QLabel(QStringLiteral("PCM ID"), this));
    ids->addWidget(m_pPcmId);
    ids->addWidget(new QLabel(QStringLiteral("PCM Name"), this));
    ids->addWidget(m_pPcmName, 1);
    page->addLayout(ids);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(win::DialogItemName(kIdList));
    m_pList->setRootIsDecorated(false);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setColumnCount(3);
    m_pList->setMinimumSize(430, 240);
    page->addWidget(m_pList, 1);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* text, int id) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(win::DialogItemName(id));
        // QDialog makes push buttons auto-default, so a focused Print or Export would take over
        // the Enter key. With that off, Exit stays the default button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    m_pPrint = button("&Print", kIdPrint);
    m_pExport = button("&Export", kIdExport);
    m_pExit = button("E&xit", kIdExit);
    m_pExit->setDefault(true);
    page->addLayout(buttons);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(win::DialogItemName(kIdStatus));
    // Keeps room for one line of text, so the layout does not jump when the status is cleared or
    // set again.
    m_pStatus->setMinimumHeight(m_pStatus->fontMetrics().height() + 4);
    page->addWidget(m_pStatus);
    connect(m_pPrint, &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(m_pExport, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(m_pExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pList->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnHeaderClick(column); });
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    // The status turns to the no-reply text only when m_HostWait accepts the timer id. The buttons
    // are not touched, so without a complete reply they stay disabled.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (m_HostWait.OnTimer(id))
            m_pStatus->setText(QString::fromLatin1(CAwaitedReply::kNoReplyText));
        return 0;
    });
}

// Only the first column's direction goes back to 0; those of the other two columns carry over to
// the next dialog. The slot is given back only if one was obtained, and the window is unregistered
// before the slot is marked free.
CCollateralLimitView::~CCollateralLimitView() {
    s_nSortDirection[0] = 0;
    if (m_nSlot >= 0) {
        gApp.m_WindowKinds.Unregister(kWndCollateralView, m_nSlot);
        gApp.m_WindowKinds.SetFree(kWndCollateralView, m_nSlot, true);
    }
}

// The fields, headings and request are set up before the modal loop starts, so a caller needs no
// separate call to OnInitDialog.
int CCollateralLimitView::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CCollateralLimitView::OnInitDialog() {
    // A negative m_nSlot means no slot is held. The test keeps a second call from registering the
    // same window twice, and the destructor releases what is taken here.
    if (m_nSlot < 0 && GetSafeHwnd()) {
        m_nSlot = gApp.m_WindowKinds.Register(kWndCollateralView, this);
        if (m_nSlot >= 0) gApp.m_WindowKinds.SetFree(kWndCollateralView, m_nSlot, false);
    }
    QStringList titles;
    for (const char* t : kCollViewTitles)
        titles << QString::fromLatin1(t);
    m_pList->setHeaderLabels(titles);
    for (int c = 0; c < 3; ++c) {
        m_pList->setColumnWidth(c, kCollViewWidths[c]);
        m_pList->headerItem()->setTextAlignment(c, Qt::AlignLeft);
    }
    m_pList->header()->setSectionsMovable(true);
    m_pList->header()->setSectionsClickable(true);
    const CMarketSession& session = gApp.m_Sessions[gApp.m_nCurrentMarket];
    m_pPcmId->setText(QString::fromLatin1(TrimmedFieldText(session.m_szMemberId)));
    m_pPcmName->setText(
        QString::fromLatin1(TrimmedRight(FieldText(session.m_szTradingMemberName, 25))));
    // Enabled again by OnReply once the last packet is in, so a partly received list cannot be
    // exported or printed.
    m_pPrint->setEnabled(false);
    m_pExport->setEnabled(false);
    // The wait starts only for a request that went out; if sending fails, no waiting text appears
    // and no reply is expected.
    if (m_Request.SendViewAllRequest()) {
        m_pStatus->setText(QStringLiteral("Waiting for Host to reply..."));
        m_HostWait.Sent(GetSafeHwnd(), LimitCode::kCollateralAllReply);
    }
}

QString CCollateralLimitView::StatusText() const {
    return m_pStatus->text();
}

// lParam identifies the message block and the high word of wParam gives its length in bytes:
// 0x00500000 means 80.
win::LRESULT CCollateralLimitView::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    uint8_t* data = nullptr;
    if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data)
        OnReply(QByteArrayView(reinterpret_cast<const char*>(data),
                               qsizetype(win::HIWORD(static_cast<std::uint32_t>(wParam)))));
    // Freed whether or not the lock succeeded. OnReply gets a view into this block, not a copy, so
    // it must be done with the bytes before this call.
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

void CCollateralLimitView::OnReply(QByteArrayView message) {
    // Foreign codes, failed replies and messages too short for the header are dropped before
    // m_HostWait is asked, so they do not count as the awaited answer.
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header || header->transCode != LimitCode::kCollateralAllReply || header->errorCode != 0)
        return;
    // Only the packets of the request the view waits for.
    const auto head = ReadMessage<CollateralViewReplyHead>(message);
    if (!head || m_HostWait.Take(header->transCode, CAwaitedReply::kNoKey, head->last == 'F') ==
                     CAwaitedReply::kOther)
        return;
    bool last = false;
    // Rows pile up in m_Rows packet by packet. Until the last one arrives the list stays empty and
    // the method ends here.
    if (!TakeCollateralViewPacket(message, m_Rows, last) || !last) return;
    SortCollateralRows(m_Rows, 0, 0);
    // The rows have just been sorted by the first column with direction 0, so the first click on
    // that heading has to use 1 to reverse them.
    s_nSortDirection[0] = 1;
    FillList();
    m_pPrint->setEnabled(true);
    m_pExport->setEnabled(true);
    m_pStatus->clear();
    m_pList->setFocus();
}

void CCollateralLimitView::FillList() {
    m_pList->clear();
    for (const CollateralViewRow& row : m_Rows)
        m_pList->addTopLevelItem(
            new QTreeWidgetItem(QStringList{row.code, row.name, CollViewShown(row.limit)}));
}

void CCollateralLimitView::OnHeaderClick(int column) {
    // The direction array has three entries, so any other column index must stop here.
    if (column < 0 || column > 2) return;
    SortCollateralRows(m_Rows, column, s_nSortDirection[column]);
    // The direction is used first and flipped afterwards. After a reply, clicks on the first
    // column sort with 1, then 0, then 1 again.
    s_nSortDirection[column] = s_nSortDirection[column] ? 0 : 1;
    // The items stay in place and only their texts change. Both counts bound the loop because,
    // while packets are still arriving, m_Rows can hold rows the list does not have yet.
    for (int i = 0; i < m_pList->topLevelItemCount() && i < m_Rows.size(); ++i) {
        QTreeWidgetItem* item = m_pList->topLevelItem(i);
        item->setText(0, m_Rows[i].code);
        item->setText(1, m_Rows[i].name);
        item->setText(2, CollViewShown(m_Rows[i].limit));
    }
    // The old selection would now sit on a different row's data, so the current item moves to the
    // top.
    if (m_pList->topLevelItemCount()) m_pList->setCurrentItem(m_pList->topLevelItem(0));
}

QString CCollateralLimitView::ExportTo(const QString& path) const {
    QStringList lines;
    QStringList titles;
    for (const char* t : kCollViewTitles)
        titles << QString::fromLatin1(t);
    lines << CsvText::Line(titles);
    // A name holding a comma stays one field.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        // Reads the list, not m_Rows, so the file gets "Unlimited" as shown and the rows in their
        // current sort order. Columns go by logical index, so headings dragged elsewhere do not
        // change the file.
        const QTreeWidgetItem* item = m_pList->topLevelItem(i);
        QStringList fields;
        for (int column = 0; column < 3; ++column)
            fields << item->text(column);
        lines << CsvText::Line(fields);
    }
    return ReportFile::Write(path, lines);
}

void CCollateralLimitView::OnExport() {
    const QString path = s_fnChooseExportFile ? s_fnChooseExportFile(this) : QString();
    if (path.isEmpty()) return;
    const QString failure = ExportTo(path);
    // Only a failure is reported; after a successful export the status keeps its text.
    if (!failure.isEmpty()) m_pStatus->setText(failure);
}

QStringList CCollateralLimitView::PrintBody() const {
    QStringList body;
    // These two lines, a blank and the member's id and name, are present even for an empty list;
    // OnPrint relies on that count.
    body << QString()
         << QStringLiteral(" ") + QStringLiteral("PCM_ID : %1\tPCM_NAME : %2")
                                      .arg(m_pPcmId->text(), m_pPcmName->text());
    QStringList rendered;
    CGlobalHandler::ListExportRequest request;
    request.list = m_pList->model();
    request.out = &rendered;
    request.lastRow = m_pList->topLevelItemCount() - 1;
    request.lastColumn = 2;
    request.header = true;
    request.clear = true;
    request.separator = QStringLiteral("   ");
    request.useFormat = true;
    gHandler.ExportListRows(request);
    // Each rendered line follows a blank one, so 3 rendered lines give a body of 2 + 6 = 8.
    for (const QString& line : rendered)
        body << QString() << QStringLiteral(" ") + line;
    return body;
}

void CCollateralLimitView::OnPrint() {
    if (!ListReport::CanPrint()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList body = PrintBody();
    // The print view is filled first, even when there is nothing to print. More than two body
    // lines means the list export rendered something, and only then is the print command sent.
    if (ListReport::FillPrintView(QStringLiteral("COLLATERAL LIMIT VIEW"),
                                  QStringLiteral("END OF REPORT"), body) &&
        body.size() > 2)
        ListReport::SendPrintCommand(true);
    QApplication::restoreOverrideCursor();
}
