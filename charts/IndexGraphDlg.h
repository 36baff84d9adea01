#pragma once

// The "Index Graph" window: the stored history of exchange indices against the time of day, on a
// plot at the left and a control panel 115 pixels wide at the right ("Start time", "End time",
// "Series", "E&xit"). A drag over the plot zooms into its time span, a double-click goes back to
// the span before the first zoom; a double-click on a row gives its series another colour. It
// keeps its layout, picture, range, rows and opacity in the user value "INDEXGRAPH".

#include "charts/GraphCtrl.h"
#include "charts/IndexGraphSettings.h"
#include "platform/win/MsgTarget.h"
#include "shell/ColourBlock.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <map>
#include <optional>
#include <vector>

class QDateTimeEdit;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRubberBand;

class CIndexGraphDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kPanelWidth = 115;
    static constexpr int kRecordLength = 22;
    static constexpr int kDefaultOpacity = 200;

    struct SeriesInfo {
        int row = 0;
        QByteArray name;
        win::COLORREF colour = 0;
        float reference = 0;
    };

    CIndexGraphDlg();
    ~CIndexGraphDlg() override;

    // The record of message 1250 for an index name: the name and its NUL in 22 bytes; nothing,
    // with a log line, for a name too long for it.
    static std::optional<QByteArray> ShowIndexRecord(const QByteArray& name);
    // The default colour of list row r.
    static win::COLORREF DefaultColour(int row);

    void OnShowIndex(const QByteArray& record);
    // The Market menu's opener: the stored indices to choose from; the chosen one is posted to
    // the dialog as message 1250.
    Q_INVOKABLE void ChooseIndex();
    static QStringList StoredIndexNames();
    // Posts message 1250 for the index to the dialog; false when the name does not fit it.
    bool OpenIndex(const QString& name);
    void OnSeriesClick();
    void RefreshGraph();
    // A drag over the plot from one pixel to another; true when it zoomed.
    bool DragZoom(QPoint from, QPoint to);
    // Back to the range from before the first zoom.
    void RestoreRange();
    // The selected row's series takes a colour no row has by default or was given; false when
    // the colour is in use or no row is selected.
    bool SetRowColour(win::COLORREF colour);
    win::COLORREF RowColour(int row) const { return m_ColourTable[size_t(row)]; }
    void ToggleControls();
    void ToggleCaption();
    void SetOpacity(int alpha);
    bool ChooseBackgroundPicture();

    QString SettingLine() const;
    bool ReadSettings(const QString& line);
    void WriteSettings() const;

    const charts::CGraphCtrl& Graph() const { return m_Graph; }
    qint64 FromTime() const { return m_From; }
    qint64 ToTime() const { return m_To; }
    void SetRange(qint64 from, qint64 to);
    bool PanelShown() const;
    bool Zoomed() const { return m_bZoomed; }
    QListWidget* List() const { return m_pList; }
    int Opacity() const { return m_nOpacity; }
    const QString& PicturePath() const { return m_PicturePath; }
    void SetPicturePath(const QString& path);
    const std::map<QByteArray, SeriesInfo>& SeriesMap() const { return m_Series; }
    // The plot as last painted.
    const QImage& Frame() const { return m_Frame; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnInitDialog();
    void FillList();
    void AddSeriesRow(const QByteArray& name, win::COLORREF colour, int32_t hundredths);
    void LoadSeries(const SeriesInfo& info);
    void OnSeriesDblClk();
    void LayoutControls();
    void ReadPickers();
    void SetPickers(qint64 from, qint64 to);
    void RestoreSettings();
    void ApplyColours();
    int PlotWidth() const;
    QRect PlotRect() const;

    CColourBlock m_Colours{5};
    win::COLORREF m_PanelColour = 0x000000, m_PlotColour = 0xC8C8C8, m_AxisLine = 0, m_AxisText = 0,
                  m_LabelColour = 0xFFFFFF;
    int m_nOpacity = kDefaultOpacity;
    bool m_bZoomed = false, m_bRangeUnsaved = true;
    QPoint m_DragStart;
    QRubberBand* m_pBand = nullptr;
    qint64 m_From = 0, m_To = 0;
    std::optional<std::pair<qint64, qint64>> m_Saved;
    QDateTimeEdit* m_pFrom;
    QDateTimeEdit* m_pTo;
    QLabel* m_pStart;
    QLabel* m_pEnd;
    QLabel* m_pSeries;
    QListWidget* m_pList;
    QPushButton* m_pExit;
    charts::CGraphCtrl m_Graph;
    QString m_PicturePath;
    std::map<QByteArray, SeriesInfo> m_Series;
    std::array<win::COLORREF, charts::CGraphCtrl::kSlots> m_ColourTable{};
    bool m_bControls = true, m_bPanelFits = true;
    QImage m_Frame;
};

// Installs the Index Graph's maker and the Market menu's opener.
void InstallIndexGraph();
