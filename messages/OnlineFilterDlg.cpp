/*
 * Shows a market's categories as a multi-selection list and carries the selection into the
 * dialog's own filter. Opening through exec first adds the categories of stored messages and then
 * fills the list from the filter's flags. Changes in the list stay in the widget until Apply or
 * Save hands them to the filter, and Save also writes the settings and closes. Since code and user
 * both change the selection, m_bFilling marks the changes made by code, and the signal handlers
 * ignore those.
 */
#include "messages/OnlineFilterDlg.h"

#include "platform/win/DialogItems.h"
#include "shell/AppData.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr const char* kOnlineFilterDlgCaption = "Online Filter ";
constexpr const char* kAppliedText = "          Filter Applied ";
constexpr const char* kSavedText = "         Filter Saved";
constexpr int kListRows = 18;

QPushButton* Button(QWidget* parent, const char* text, int id) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(win::DialogItemName(id));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
    // of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

COnlineFilterDlg::COnlineFilterDlg(int filterIndex, QWidget* parent)
    : QDialog(parent), m_Filter(filterIndex) {
    setWindowTitle(QString::fromLatin1(kOnlineFilterDlgCaption) + QString::number(filterIndex + 1));
    m_pCategoryList = new QListWidget(this);
    m_pCategoryList->setObjectName(win::DialogItemName(kIdCategories));
    m_pCategoryList->setSelectionMode(QAbstractItemView::MultiSelection);
    // Room for the fixed categories of a market and a few found in stored messages.
    m_pCategoryList->setMinimumHeight(m_pCategoryList->fontMetrics().lineSpacing() * kListRows);
    m_pMarketCombo = new QComboBox(this);
    m_pMarketCombo->setObjectName(win::DialogItemName(kIdMarket));
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(win::DialogItemName(kIdStatus));
    m_pStatus->setMinimumWidth(200);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Market"), this), 0, 0);
    layout->addWidget(m_pMarketCombo, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Message Codes"), this), 1, 0, 1, 2);
    layout->addWidget(m_pCategoryList, 2, 0, 6, 2);
    QPushButton* selectAll = Button(this, "Select A&ll", kIdSelectAll);
    QPushButton* clearAll = Button(this, "&Clear All", kIdClearAll);
    QPushButton* apply = Button(this, "&Apply", kIdApply);
    QPushButton* save = Button(this, "&Save", kIdSave);
    QPushButton* cancel = Button(this, "Ca&ncel", kIdCancel);
    // The five buttons take rows 2 to 6 of the third column, beside the list in rows 2 to 7; the
    // status line has row 8.
    int row = 2;
    for (QPushButton* b : {selectAll, clearAll, apply, save, cancel})
        layout->addWidget(b, row++, 2);
    layout->addWidget(m_pStatus, 8, 0, 1, 3);

    connect(selectAll, &QPushButton::clicked, this, [this] { SelectAll(); });
    connect(clearAll, &QPushButton::clicked, this, &COnlineFilterDlg::OnClearAll);
    connect(apply, &QPushButton::clicked, this, &COnlineFilterDlg::OnApply);
    connect(save, &QPushButton::clicked, this, &COnlineFilterDlg::OnSave);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pCategoryList, &QListWidget::itemSelectionChanged, this,
            &COnlineFilterDlg::OnSelectionChanged);
    connect(m_pMarketCombo, &QComboBox::currentIndexChanged, this,
            &COnlineFilterDlg::OnMarketChanged);
    m_StatusTimer.setSingleShot(true);
    connect(&m_StatusTimer, &QTimer::timeout, m_pStatus, &QLabel::clear);
}

int COnlineFilterDlg::exec() {
    // A caller that shows the dialog by other means than exec has to make this call itself.
    OnInitDialog();
    return QDialog::exec();
}

void COnlineFilterDlg::OnInitDialog() {
    // Done on each opening and before FillList, so that categories of messages stored since the
    // last time are listed as well.
    for (int m = 0; m < COnlineFilter::kMarkets; ++m)
        m_Filter.AddStoredCategories(m);
    // Clearing and filling the combo changes its index, which would run OnMarketChanged; the list
    // is filled once below instead.
    m_bFilling = true;
    m_pMarketCombo->clear();
    m_pMarketCombo->addItem(CAppData::GetMarketName(kMarketCD));
    m_pMarketCombo->setCurrentIndex(0);
    m_bFilling = false;
    FillList();
    m_pStatus->clear();
}

int COnlineFilterDlg::ComboMarket() const {
    return CAppData::GetMarketIndex(m_pMarketCombo->currentText()) == kMarketCD ? kMarketCD : 0;
}

void COnlineFilterDlg::FillList() {
    const int market = ComboMarket();
    m_bFilling = true;
    m_pCategoryList->clear();
    // This entry heads the list but comes from no category, so no flag selects it.
    m_pCategoryList->addItem(QString::fromLatin1(kAllEntry));
    for (const QString& category : m_Filter.Categories(market)) {
        m_pCategoryList->addItem(category);
        if (m_Filter.IsTicked(market, category))
            m_pCategoryList->item(m_pCategoryList->count() - 1)->setSelected(true);
    }
    KeepSystemEntry();
    m_bFilling = false;
}

void COnlineFilterDlg::SelectEntry(const QString& text, bool select) {
    // An item already in the wanted state is left alone, and a text that is not in the list
    // changes nothing.
    for (QListWidgetItem* item : m_pCategoryList->findItems(text, Qt::MatchExactly))
        if (item->isSelected() != select) item->setSelected(select);
}

void COnlineFilterDlg::KeepSystemEntry() {
    // The former value is restored rather than false, because FillList calls this while it is
    // still filling. Without the guard, the selection change would enter OnSelectionChanged again.
    const bool filling = std::exchange(m_bFilling, true);
    SelectEntry(QString::fromLatin1(COnlineFilter::kSystemCategory), m_Filter.Index() == 0);
    m_bFilling = filling;
}

QStringList COnlineFilterDlg::Entries() const {
    QStringList list;
    for (int i = 0; i < m_pCategoryList->count(); ++i)
        list.append(m_pCategoryList->item(i)->text());
    return list;
}

QStringList COnlineFilterDlg::SelectedEntries() const {
    QStringList list;
    for (int i = 0; i < m_pCategoryList->count(); ++i)
        if (m_pCategoryList->item(i)->isSelected()) list.append(m_pCategoryList->item(i)->text());
    return list;
}

QString COnlineFilterDlg::StatusText() const {
    return m_pStatus->text();
}

void COnlineFilterDlg::ShowStatus(const QString& text) {
    m_pStatus->setText(text);
    // Starting a running timer restarts it, so a second text gets its full time before it is
    // cleared.
    m_StatusTimer.start(kStatusMs);
}

void COnlineFilterDlg::OnApply() {
    KeepSystemEntry();
    // Changes the flags in memory, the partner's included; the settings keep their old digits
    // until OnSave.
    m_Filter.Apply(ComboMarket(), SelectedEntries());
    ShowStatus(QString::fromLatin1(kAppliedText));
}

void COnlineFilterDlg::OnSave() {
    KeepSystemEntry();
    // The filter writes its flags and not the list, so the ticks must be applied before Save.
    m_Filter.Apply(ComboMarket(), SelectedEntries());
    m_pStatus->clear();
    m_Filter.Save(gApp.m_nLogonMarket);
    ShowStatus(QString::fromLatin1(kSavedText));
    accept();
}

void COnlineFilterDlg::SelectAll() {
    m_bFilling = true;
    m_pCategoryList->selectAll();
    m_bFilling = false;
    m_pStatus->clear();
    // Follows selectAll, which selects "SYS" in the second window's dialog too; this takes it out
    // again.
    KeepSystemEntry();
}

void COnlineFilterDlg::OnClearAll() {
    m_bFilling = true;
    m_pCategoryList->clearSelection();
    m_bFilling = false;
    // In the first window's dialog "SYS" comes back here, so clearing leaves that one entry
    // selected.
    KeepSystemEntry();
    m_pStatus->clear();
}

void COnlineFilterDlg::OnSelectionChanged() {
    if (m_bFilling) return;
    // A click that changes "SYS" is undone at once.
    KeepSystemEntry();
    m_pStatus->clear();
}

void COnlineFilterDlg::OnMarketChanged() {
    if (m_bFilling) return;
    // The list is rebuilt from the filter, so ticks not yet applied are lost.
    FillList();
    m_pStatus->clear();
}
