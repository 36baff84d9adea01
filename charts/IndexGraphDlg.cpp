/*
 * Runs the index graph window: a list of indices, two time pickers and the plot. Selecting a row
 * makes OnSeriesClick read that index from the local database into the graph under the slot of its
 * row number. The pickers hold the time range; RefreshGraph reads them, filters the graph and asks
 * for a repaint. paintEvent draws into a kept image, m_Frame, which the mouse code searches for
 * the tip, and a drag over the plot zooms by setting the pickers. The state is restored when the
 * window handle is created and written when it is destroyed, while closing just hides the window.
 */
#include "charts/IndexGraphDlg.h"

#include "controls/DateTimePicker.h"
#include "controls/OpacityDlg.h"
#include "localdb/LocalDB.h"
#include "platform/win/WinMessages.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/ColorScheme.h"
#include "shell/ColourKinds.h"
#include "shell/CommandDialogs.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MainFrameAccess.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowKinds.h"

#include <QColorDialog>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QScreen>
#include <QToolTip>
#include <QWindow>

#include <cstring>

#include <set>

namespace {

constexpr char kIndexGraphValue[] = "INDEXGRAPH";
// Below this width the panel would take more than half of the window, so it is hidden.
constexpr int kIndexGraphFits = 2 * CIndexGraphDlg::kPanelWidth;
// The template's 440 x 182 dialog units in pixels of its 8-point font.
constexpr QSize kIndexGraphSize(660, 296);
// A COLORREF has blue in the high byte and red in the low one, so 0xFF0000 is blue.
constexpr win::COLORREF kIndexGraphColours[20] = {0xFF00FF, 0xFF0000, 0x0000FF, 0xFFFF00, 0x009664,
                                                  0x64FFFF, 0x8A3700, 0x1ACF43, 0x6496FF, 0x000000,
                                                  0x000080, 0xFF8000, 0xB300B3, 0x7A800D, 0xA50A7E,
                                                  0x0F5CFF, 0x28A000, 0xB0135E, 0x2C367C, 0x1A14D3};

// The size matches the icon size set on the list, so the swatch is not scaled.
QIcon IndexGraphSwatch(win::COLORREF c) {
    QPixmap p(10, 12);
    p.fill(win::ToQColor(c));
    return QIcon(p);
}

// The exchange date of today at a time of day, as seconds since 1970 in exchange-local time.
qint64 IndexGraphTodayAt(int h, int m, int s) {
    const ExchangeTime::Civil c = ExchangeTime::FromUnix(ExchangeTime::NowUnix());
    return ExchangeTime::DaysFromCivil(c.year, c.month, c.day) * 86400 + h * 3600 + m * 60 + s -
           ExchangeTime::kZoneOffset;
}

QDateTime IndexGraphPickerTime(qint64 t) {
    const ExchangeTime::Civil c = ExchangeTime::FromUnix(t);
    return QDateTime(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second));
}

// Takes the date and clock fields alone, as exchange time; the zone of the QDateTime itself plays
// no part. The zone offset is subtracted to get from the exchange's clock to seconds since 1970.
qint64 IndexGraphFromPicker(const QDateTime& dt) {
    const QDate d = dt.date();
    const QTime t = dt.time();
    return ExchangeTime::DaysFromCivil(d.year(), d.month(), d.day()) * 86400 + t.hour() * 3600 +
           t.minute() * 60 + t.second() - ExchangeTime::kZoneOffset;
}

QDateTimeEdit* IndexGraphPicker(QWidget* parent) {
    auto* p = new QDateTimeEdit(parent);
    // The date is not shown but stays in the picker's value, and IndexGraphFromPicker needs it to
    // place the time on the right day.
    p->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // UTC has no clock changes, so no time of day is missing or doubled.
    p->setTimeSpec(Qt::UTC);
    DateTimePicker::SelectFieldOnClick(p);
    p->resize(90, 22);
    return p;
}

} // namespace

// Builds the controls and connects the handlers; the list, range and stored settings wait for
// OnInitDialog.
CIndexGraphDlg::CIndexGraphDlg() {
    setWindowTitle(QStringLiteral("Index Graph"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Without tracking, move events would come just while a button is held, and the tips in
    // mouseMoveEvent need them without one.
    setMouseTracking(true);
    resize(kIndexGraphSize);
    m_pStart = new QLabel(QStringLiteral("Start time"), this);
    m_pEnd = new QLabel(QStringLiteral("End time"), this);
    m_pSeries = new QLabel(QStringLiteral("Series"), this);
    for (QLabel* l : {m_pStart, m_pEnd, m_pSeries})
        l->resize(60, 14);
    m_pFrom = IndexGraphPicker(this);
    m_pTo = IndexGraphPicker(this);
    m_pList = new QListWidget(this);
    m_pList->setIconSize(QSize(10, 12));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->resize(105, 76);
    m_pExit = new QPushButton(QStringLiteral("E&xit"), this);
    m_pExit->resize(68, 21);
    m_pBand = new QRubberBand(QRubberBand::Rectangle, this);
    setFocusProxy(m_pFrom); // focus goes to the from picker
    for (int r = 0; r < charts::CGraphCtrl::kSlots; ++r)
        m_ColourTable[r] = DefaultColour(r);
    if (const ColourKinds::KindColours* kind = ColourKinds::Find(kWndIndexGraph))
        m_Colours.Set(ColourKinds::Resolve(kind->reset));

    connect(m_pExit, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_pList, &QListWidget::itemClicked, this, [this] { OnSeriesClick(); });
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnSeriesDblClk(); });
    // A picker edited by the user refreshes the graph at once; SetPickers blocks this signal.
    for (QDateTimeEdit* p : {m_pFrom, m_pTo})
        connect(p, &QDateTimeEdit::dateTimeChanged, this, [this] { RefreshGraph(); });

    // The set-up runs from here because the colours and the transparency work on the window
    // handle.
    OnMessage(win::WM_CREATE, [this](win::WPARAM, win::LPARAM) {
        m_Colours.Attach(GetSafeHwnd());
        OnInitDialog();
        return win::LRESULT(0);
    });
    // The settings are written here and not in closeEvent, which merely hides the window.
    OnMessage(win::WM_DESTROY, [this](win::WPARAM, win::LPARAM) {
        WriteSettings();
        return win::LRESULT(0);
    });
    OnMessage(Msg::OpenWindow, [this](win::WPARAM wParam, win::LPARAM lParam) {
        const auto block = static_cast<intptr_t>(lParam);
        uint8_t* data = nullptr;
        if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data) {
            // The high word of wParam gives the length of the data; it is capped so that no more
            // than one record is read.
            const int length = std::min<int>(win::HIWORD(uint32_t(wParam)), kRecordLength);
            OnShowIndex(QByteArray(reinterpret_cast<const char*>(data), length));
        }
        // The block is released whether or not it could be locked. The name was copied into a
        // QByteArray and fully handled before this point.
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return win::LRESULT(0);
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        // New colours also take away the background picture, as paintEvent uses the plot colour
        // just when no path is set.
        m_PicturePath.clear();
        ApplyColours();
        update();
        return win::LRESULT(0);
    });
    OnMessage(Msg::SetOpacity, [this](win::WPARAM alpha, win::LPARAM) {
        SetOpacity(int(alpha));
        return win::LRESULT(0);
    });
}

CIndexGraphDlg::~CIndexGraphDlg() = default;

// The colours repeat after 20 rows, so row 23 has the colour of row 3.
win::COLORREF CIndexGraphDlg::DefaultColour(int row) {
    return kIndexGraphColours[row % 20];
}

// Packs a name into a fixed-length record filled up with zeros. A name has to be shorter than the
// record, so that at least one zero ends it for OnShowIndex; a longer one is logged and refused,
// not cut.
std::optional<QByteArray> CIndexGraphDlg::ShowIndexRecord(const QByteArray& name) {
    if (name.size() >= kRecordLength) {
        gHandler.WriteApplicationLog(
            QStringLiteral("Index Graph: index name \"%1\" is longer than %2 characters; not shown")
                .arg(QString::fromLatin1(name))
                .arg(kRecordLength - 1)
                .toLatin1());
        return std::nullopt;
    }
    QByteArray record(kRecordLength, '\0');
    std::memcpy(record.data(), name.constData(), size_t(name.size()));
    return record;
}

QStringList CIndexGraphDlg::StoredIndexNames() {
    std::vector<IndexNameItem> names;
    if (gLocalDB) gLocalDB->ReadIndexNames(names);
    QStringList items;
    // The name field may be full to its last byte with no zero at the end, so the search for one
    // is bounded by the field's size.
    for (const IndexNameItem& n : names)
        items << QString::fromLatin1(n.name, int(qstrnlen(n.name, sizeof n.name)));
    return items;
}

// The name goes through the message queue, so a result of true says that it was posted, not that
// the index was found or drawn; that happens later in the OpenWindow handler.
bool CIndexGraphDlg::OpenIndex(const QString& name) {
    const auto record = ShowIndexRecord(name.toLatin1());
    return record && gHandler.PostDataMessage(this, Msg::OpenWindow, 0, record->constData(),
                                              kRecordLength) == 1;
}

void CIndexGraphDlg::ChooseIndex() {
    const QStringList items = StoredIndexNames();
    // Stays false when nothing is stored, which sends that case down the same path as a cancelled
    // box.
    bool ok = false;
    QString chosen;
    if (items.isEmpty())
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("No index values are stored."));
    else
        chosen = QInputDialog::getItem(this, windowTitle(), QStringLiteral("Index"), items, 0,
                                       false, &ok);
    // No index to show (none stored, or the box's Escape): the graph goes with the box.
    if (!ok) {
        hide();
        return;
    }
    // The graph has the keys after its box, however the box was answered: the box may come up
    // before the window system has made the new graph active, and would then give the keys
    // back to the window the dealer opened the graph from.
    activateWindow();
    setFocus();
    OpenIndex(chosen);
}

// The order counts: the list is filled before the settings are restored, as those select rows by
// number, and the defaults for range and position come first so that stored values can replace
// them.
void CIndexGraphDlg::OnInitDialog() {
    FillList();
    // The graph's first state: the exchange date's 09:55:00 to 15:30:00.
    SetPickers(IndexGraphTodayAt(9, 55, 0), IndexGraphTodayAt(15, 30, 0));
    // SetPickers sends no signal, so the range members have to be read explicitly.
    ReadPickers();
    LayoutControls();
    // Centred until a stored setting places it.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    RestoreSettings();
    CColorScheme scheme;
    scheme.Apply(kWndIndexGraph, 0);
    ApplyColours();
    // An opacity under the dialog's minimum, such as 0, would leave a window that can hardly be
    // seen, so the default is used.
    if (m_nOpacity < COpacityDlg::kMinAlpha) m_nOpacity = kDefaultOpacity;
    gHandlerShell.SetWindowTransparency(this, m_nOpacity);
}

void CIndexGraphDlg::ApplyColours() {
    const CColourBlock::Colours c = m_Colours.Get();
    // The block is read by position: panel, plot, axis line, axis text, label. With fewer than
    // five entries the present colours stay.
    if (c.size() >= 5) {
        m_PanelColour = c[0], m_PlotColour = c[1], m_AxisLine = c[2], m_AxisText = c[3];
        m_LabelColour = c[4];
    }
    m_Graph.SetAxisColours(m_AxisLine, m_AxisText);
    for (QLabel* l : {m_pStart, m_pEnd, m_pSeries}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, win::ToQColor(m_LabelColour));
        l->setPalette(p);
    }
}

// Rebuilds the rows from the database, which also clears the selection. The row number serves as
// graph slot and colour index, so k counts just the rows added, and the list ends at the number of
// slots.
void CIndexGraphDlg::FillList() {
    m_pList->clear();
    std::vector<IndexInfoRecord> records;
    if (gLocalDB) gLocalDB->ReadAllIndexInfo(records);
    int k = 0;
    for (const IndexInfoRecord& r : records) {
        const QByteArray name(r.name, int(qstrnlen(r.name, sizeof r.name)));
        if (name.isEmpty() || k >= charts::CGraphCtrl::kSlots) continue;
        AddSeriesRow(name, DefaultColour(k), r.values[0]);
        ++k;
    }
}

// Constructing the item with the list as parent appends it and gives the list ownership. The
// reference value travels in the item's user data until OnSeriesClick takes it.
void CIndexGraphDlg::AddSeriesRow(const QByteArray& name, win::COLORREF colour,
                                  int32_t hundredths) {
    auto* item = new QListWidgetItem(IndexGraphSwatch(colour), QString::fromLatin1(name), m_pList);
    item->setData(Qt::UserRole, hundredths);
}

// Cuts the name at its first zero, drops trailing spaces and selects the row with exactly that
// name, upper and lower case being different. With no such row nothing is selected.
void CIndexGraphDlg::OnShowIndex(const QByteArray& record) {
    QByteArray name = record.left(int(qstrnlen(record.constData(), size_t(record.size()))));
    while (name.endsWith(' '))
        name.chop(1);
    FillList();
    for (int r = 0; r < m_pList->count(); ++r) {
        if (m_pList->item(r)->text().toLatin1() == name) {
            m_pList->setCurrentRow(r);
            // Setting the row in code does not send itemClicked, so the handler is called by hand.
            OnSeriesClick();
            return;
        }
    }
}

// Brings m_Series and the graph into line with the list's selection: newly selected rows are
// loaded, and series no longer selected are taken out. It can be called at any time; with an
// unchanged selection it just refreshes.
void CIndexGraphDlg::OnSeriesClick() {
    std::set<QByteArray> selected;
    std::vector<int> rows;
    for (const QModelIndex& i : m_pList->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    for (int r : rows) {
        if (r >= charts::CGraphCtrl::kSlots) continue;
        const QByteArray name = m_pList->item(r)->text().toLatin1();
        selected.insert(name);
        // A series already held keeps its points and is not read from the database again.
        if (m_Series.count(name)) continue;
        SeriesInfo info{r, name, m_ColourTable[r],
                        float(m_pList->item(r)->data(Qt::UserRole).toInt())};
        m_Series[name] = info;
        LoadSeries(info);
    }
    // erase returns the entry after the removed one, so the walk goes on without using a dead
    // iterator.
    for (auto it = m_Series.begin(); it != m_Series.end();) {
        if (selected.count(it->first)) {
            ++it;
            continue;
        }
        m_Graph.RemoveSeries(it->second.row);
        it = m_Series.erase(it);
    }
    RefreshGraph();
}

// Reads the history of one index and puts it in the slot of its row. Without a database, or with a
// name that does not fit, the series is set with no points, and its reference line can still be
// drawn.
void CIndexGraphDlg::LoadSeries(const SeriesInfo& info) {
    std::vector<IndexValuePoint> points;
    int32_t count = 0;
    IndexValueName name{};
    // Names are held at their own length; one that does not fit the read's buffer finds nothing.
    if (gLocalDB && info.name.size() < int(sizeof name.text)) {
        std::memcpy(name.text, info.name.constData(), size_t(info.name.size()));
        gLocalDB->GetIndexValueHistory(name, points, &count);
    }
    std::vector<charts::GraphPoint> graph;
    graph.reserve(points.size());
    for (const IndexValuePoint& p : points)
        graph.push_back({p.value, p.time});
    // The reference is passed on in hundredths; the graph divides it by 100.
    m_Graph.SetSeries(info.row, graph.data(), int32_t(graph.size()), info.reference, info.colour,
                      int32_t(m_From), int32_t(m_To));
}

void CIndexGraphDlg::OnSeriesDblClk() {
    const QColor chosen = QColorDialog::getColor(Qt::black, nullptr);
    if (!chosen.isValid()) return;
    SetRowColour(win::ToColorRef(chosen));
}

// Returns false and changes nothing when the colour is taken or no row is selected. Otherwise the
// table, the swatch and, if the index is plotted, its series all take the new colour.
bool CIndexGraphDlg::SetRowColour(win::COLORREF c) {
    // The graph recognises a series under the mouse by its colour, so a colour may stand in the
    // table once. Rows not plotted count too, and so does the row's own present colour.
    if (std::find(m_ColourTable.begin(), m_ColourTable.end(), c) != m_ColourTable.end())
        return false;
    const int r = m_pList->currentRow();
    if (r < 0 || r >= charts::CGraphCtrl::kSlots || !m_pList->item(r)->isSelected()) return false;
    m_ColourTable[r] = c;
    m_pList->item(r)->setIcon(IndexGraphSwatch(c));
    const auto it = m_Series.find(m_pList->item(r)->text().toLatin1());
    if (it != m_Series.end()) {
        it->second.colour = c;
        m_Graph.SetSeriesColour(it->second.row, c);
    }
    RefreshGraph();
    return true;
}

void CIndexGraphDlg::ReadPickers() {
    m_From = IndexGraphFromPicker(m_pFrom->dateTime());
    m_To = IndexGraphFromPicker(m_pTo->dateTime());
}

// Both signals are blocked; otherwise setting the first picker would refresh the graph with the
// new start and the old end.
void CIndexGraphDlg::SetPickers(qint64 from, qint64 to) {
    const QSignalBlocker a(m_pFrom), b(m_pTo);
    m_pFrom->setDateTime(IndexGraphPickerTime(from));
    m_pTo->setDateTime(IndexGraphPickerTime(to));
}

void CIndexGraphDlg::SetRange(qint64 from, qint64 to) {
    SetPickers(from, to);
    RefreshGraph();
}

// The way a changed range reaches the plot: pickers to members, members to the graph, then a
// repaint. If the start is later than the end, no point passes the filter.
void CIndexGraphDlg::RefreshGraph() {
    ReadPickers();
    m_Graph.ApplyTimeRange(int32_t(m_From), int32_t(m_To));
    // With the panel shown the axis ends 165 pixels from the right edge, so at a width of 660 this
    // repaints up to 545, just short of the controls at 550. Without it the margin is 50 and the
    // whole width is covered.
    update(QRect(0, 0, m_Graph.GetTimeAxisEnd().x() + 50, height()));
}

// Turns a horizontal drag into a new time range. The drag has to start within the time axis' width
// but may end outside it; its direction does not matter. False means that nothing was changed.
bool CIndexGraphDlg::DragZoom(QPoint from, QPoint to) {
    if (from == to || !m_Graph.IsOnTimeAxis(from.x())) return false;
    int32_t x1 = std::min(from.x(), to.x()), x2 = std::max(from.x(), to.x());
    if (x1 == x2) return false;
    // With no series the pixels mean no time: nothing to zoom into.
    if (!m_Graph.PixelsToTimes(x1, x2)) return false;
    m_bZoomed = true;
    // The range is kept at the first zoom alone. After zooming from 09:55 - 15:30 to 10:00 - 12:00
    // and then further in, a double click still leads back to 09:55 - 15:30.
    if (m_bRangeUnsaved) {
        m_Saved = std::make_pair(m_From, m_To);
        m_bRangeUnsaved = false;
    }
    SetRange(x1, x2);
    return true;
}

// Does nothing unless zoomed. Raising m_bRangeUnsaved again makes the next zoom keep the range
// that is current then.
void CIndexGraphDlg::RestoreRange() {
    if (!m_Saved || !m_bZoomed) return;
    m_bZoomed = false;
    m_bRangeUnsaved = true;
    SetRange(m_Saved->first, m_Saved->second);
}

// The user's choice and the room in the window are held apart, so a panel hidden by a narrow
// window comes back when it is widened.
bool CIndexGraphDlg::PanelShown() const {
    return m_bControls && m_bPanelFits;
}

int CIndexGraphDlg::PlotWidth() const {
    return PanelShown() ? width() - kPanelWidth : width();
}

QRect CIndexGraphDlg::PlotRect() const {
    return QRect(0, 0, PlotWidth(), height());
}

// The controls keep a fixed distance to the right edge. Being child widgets they are not painted
// by paintEvent, so they have to be shown and hidden here.
void CIndexGraphDlg::LayoutControls() {
    const int x = width() - 110;
    m_pStart->move(x, 10);
    m_pFrom->move(x, 25);
    m_pEnd->move(x, 60);
    m_pTo->move(x, 75);
    m_pSeries->move(x, 110);
    m_pList->move(x, 125);
    m_pExit->move(x, 215);
    const bool shown = PanelShown();
    for (QWidget* w : std::initializer_list<QWidget*>{m_pStart, m_pFrom, m_pEnd, m_pTo, m_pSeries,
                                                      m_pList, m_pExit})
        w->setVisible(shown);
}

void CIndexGraphDlg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Has to be set before LayoutControls, which asks PanelShown.
    m_bPanelFits = width() >= kIndexGraphFits;
    LayoutControls();
    update();
}

void CIndexGraphDlg::paintEvent(QPaintEvent*) {
    // The plot is painted over the last frame, so a picture that cannot be drawn leaves what was
    // there.
    if (m_Frame.size() != size()) {
        m_Frame = QImage(size(), QImage::Format_RGB32);
        m_Frame.fill(Qt::black);
    }
    QPainter p(&m_Frame);
    const QRect client = rect();
    if (PanelShown())
        p.fillRect(QRect(width() - kPanelWidth, 0, kPanelWidth, height()),
                   win::ToQColor(m_PanelColour));
    const QRect plot = PlotRect();
    // A picture that cannot be read or drawn leaves the plot as it was, as the set path says.
    if (!m_PicturePath.isEmpty()) {
        if (const auto bytes = charts::LoadBitmapFile(m_PicturePath)) {
            const QImage picture = charts::DecodeBitmap(*bytes);
            if (!picture.isNull())
                p.drawImage(plot, picture, QRect(QPoint(0, 0), charts::BitmapSourceSize(*bytes)));
        }
    } else {
        p.fillRect(plot, win::ToQColor(m_PlotColour));
    }
    // The graph chooses its number of ticks by the main window's size; with no main window the
    // screen stands in.
    QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    const QSize mainSize = main ? main->frameGeometry().size() : screen()->geometry().size();
    // The graph gets the whole client area, and the margin code keeps it off the panel: 0 for the
    // wide margin with the panel, 50 without.
    m_Graph.Draw(p, client, PanelShown() ? 0 : 50, mainSize);
    p.end();
    QPainter w(this);
    w.drawImage(0, 0, m_Frame);
}

void CIndexGraphDlg::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(e);
        return;
    }
    // Ctrl+Shift drags the window by its body.
    if ((e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) ==
        (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (QWindow* w = windowHandle()) w->startSystemMove();
        return;
    }
    // A visible band is the sign that a drag is under way; the move and release handlers test for
    // it.
    m_DragStart = e->position().toPoint();
    m_pBand->setGeometry(QRect(m_DragStart, QSize()));
    m_pBand->show();
}

void CIndexGraphDlg::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (m_pBand->isVisible()) {
        // normalized() allows a drag to the left or upwards, which would otherwise give a negative
        // size.
        m_pBand->setGeometry(QRect(m_DragStart, at).normalized());
        return;
    }
    if (!m_Graph.IsOnTimeAxis(at.x())) return;
    QByteArray tip;
    // The search runs on the last painted frame, whose pixels match the window's one to one.
    if (m_Graph.HitTest(m_Frame, at.x(), at.y(), tip))
        QToolTip::showText(e->globalPosition().toPoint(), QString::fromLatin1(tip), this);
    else
        QToolTip::hideText();
}

// A click without movement also ends here, and DragZoom turns it down because both points are
// equal.
void CIndexGraphDlg::mouseReleaseEvent(QMouseEvent* e) {
    if (!m_pBand->isVisible() || e->button() != Qt::LeftButton) {
        QDialog::mouseReleaseEvent(e);
        return;
    }
    m_pBand->hide();
    DragZoom(m_DragStart, e->position().toPoint());
}

// Qt delivers the second press of a double click here and not to mousePressEvent, so it opens no
// band.
void CIndexGraphDlg::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) RestoreRange();
}

void CIndexGraphDlg::keyPressEvent(QKeyEvent* e) {
    // Enter is not passed on, because QDialog would use it to click a default button, and Exit is
    // the one push button here.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        RefreshGraph();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CIndexGraphDlg::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps the window alive, with its series and range still in place when it
    // is shown again.
    e->ignore();
    hide();
}

void CIndexGraphDlg::ToggleControls() {
    m_bControls = !m_bControls;
    LayoutControls();
    update();
}

void CIndexGraphDlg::ToggleCaption() {
    const bool had = !(windowFlags() & Qt::FramelessWindowHint);
    const QRect g = geometry();
    // Changing a window flag hides the window and may move it, hence the saved geometry and the
    // show() at the end.
    setWindowFlag(Qt::FramelessWindowHint, had);
    setGeometry(g);
    show();
}

void CIndexGraphDlg::SetOpacity(int alpha) {
    // The low byte alone is kept, so 256 would become 0.
    m_nOpacity = alpha & 0xFF;
    gHandlerShell.SetWindowTransparency(this, m_nOpacity);
}

// An empty path brings back the plain plot colour.
void CIndexGraphDlg::SetPicturePath(const QString& path) {
    m_PicturePath = path;
    update();
}

bool CIndexGraphDlg::ChooseBackgroundPicture() {
    const QString path = QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                                      QStringLiteral("Chart Files (*.bmp)"));
    // A cancelled box leaves the present picture in place.
    if (path.isEmpty()) return false;
    m_PicturePath = path;
    return QFileInfo(path).suffix().compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0;
}

void CIndexGraphDlg::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    QAction* config = menu.addAction(QStringLiteral("System Config&uration"));
    menu.addSeparator();
    QAction* controls = menu.addAction(QStringLiteral("&Controls"));
    controls->setCheckable(true);
    controls->setChecked(m_bControls);
    const bool caption = !(windowFlags() & Qt::FramelessWindowHint);
    QAction* captionAct =
        menu.addAction(caption ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"));
    QAction* opacity = menu.addAction(QStringLiteral("Set Opacity"));
    QAction* picture = menu.addAction(QStringLiteral("&Background Picture..."));
    // exec returns null when the menu is dismissed, which matches none of the actions below.
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == config) {
        SetPicturePath(QString());
        // The window may not be found in the table; a negative index then becomes instance 0.
        const int instance = gApp.m_WindowKinds.FindWindowIndex(kWndIndexGraph, this);
        ShowAppearanceSettings(kWndIndexGraph, std::max(0, instance));
    } else if (chosen == controls) {
        ToggleControls();
    } else if (chosen == captionAct) {
        ToggleCaption();
    } else if (chosen == opacity) {
        COpacityDlg dlg(this, m_nOpacity);
        dlg.DoModal();
    } else if (chosen == picture) {
        if (ChooseBackgroundPicture()) update();
    }
}

// Puts the window's state into one line of text, which ReadSettings takes apart again. The pickers
// give their time of day but not their date.
QString CIndexGraphDlg::SettingLine() const {
    charts::IndexGraphSetting s;
    // The rectangle the window is put back on: what setGeometry takes, so a round trip keeps it.
    const QRect g = geometry();
    // Right and bottom are left plus width and top plus height, where QRect::right() would be one
    // less: left 100 and width 660 give 760, and ReadSettings gets 660 back by subtraction.
    s.left = g.left(), s.top = g.top(), s.right = g.left() + g.width(),
    s.bottom = g.top() + g.height();
    s.caption = (windowFlags() & Qt::FramelessWindowHint) ? 0 : 1;
    s.controls = m_bControls ? 1 : 0;
    s.picture = m_PicturePath;
    const QTime f = m_pFrom->time(), t = m_pTo->time();
    s.from = {f.hour(), f.minute(), f.second()};
    s.to = {t.hour(), t.minute(), t.second()};
    for (const QModelIndex& i : m_pList->selectionModel()->selectedRows())
        s.rows.push_back(i.row());
    std::sort(s.rows.begin(), s.rows.end());
    return charts::FormatIndexGraphSetting(s, m_nOpacity);
}

// Stored under the current market, so each market has its own graph setting.
void CIndexGraphDlg::WriteSettings() const {
    CAppSettings settings;
    settings.WriteUserValue(QLatin1String(kIndexGraphValue), SettingLine(), gApp.m_nCurrentMarket);
}

// Applies a stored line. One that cannot be parsed returns false before anything is touched, so
// the first state from OnInitDialog stays.
bool CIndexGraphDlg::ReadSettings(const QString& line) {
    const auto s = charts::ParseIndexGraphSetting(line);
    if (!s) return false;
    if (s->caption == 0 || s->caption == 1) setWindowFlag(Qt::FramelessWindowHint, s->caption == 0);
    m_bControls = s->controls != 0;
    m_PicturePath = s->picture;
    // The stored times are put on today's exchange date, so an old setting never brings back a
    // past day.
    SetPickers(IndexGraphTodayAt(s->from[0], s->from[1], s->from[2]),
               IndexGraphTodayAt(s->to[0], s->to[1], s->to[2]));
    m_nOpacity = charts::ApplySettingOpacity(*s, m_nOpacity);
    // An empty or reversed rectangle is passed over, and the window stays where it was.
    if (s->right > s->left && s->bottom > s->top)
        setGeometry(s->left, s->top, s->right - s->left, s->bottom - s->top);
    m_pList->clearSelection();
    // Rows are stored by number, and the list may have become shorter since, so numbers beyond its
    // end are skipped.
    for (int r : s->rows)
        if (r >= 0 && r < m_pList->count()) m_pList->item(r)->setSelected(true);
    // Selecting in code sends no itemClicked. This call loads the rows, and its refresh also picks
    // up the times set above with their signals blocked.
    OnSeriesClick();
    return true;
}

void CIndexGraphDlg::RestoreSettings() {
    CAppSettings settings;
    QString line;
    settings.ReadUserValue(QLatin1String(kIndexGraphValue), line, gApp.m_nCurrentMarket);
    ReadSettings(line);
}

void InstallIndexGraph() {
    // No owner window: the graph stays up beside whichever window is active.
    CommandDialogs::SetMaker(CommandDialogs::Dialog::IndexGraph,
                             [](QWidget*, const QString&, int) -> QDialog* {
                                 auto* dialog = new win::Final<CIndexGraphDlg>();
                                 // The handle is made before the dialog is handed over, since its
                                 // set-up hangs on the handler for WM_CREATE. No pointer is kept
                                 // here; from now on the dialog is in the caller's hands.
                                 dialog->CreateHandle();
                                 return dialog;
                             });
}
