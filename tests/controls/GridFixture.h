#pragma once

// A small grid inside an owner window that records the grid's notifications and answers them
// as a test tells it to.

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "platform/win/MsgTarget.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gridtest {

struct Note {
    int code, row, column, info;
    win::LPARAM extra;
};

class Owner : public QWidget, public win::CMsgTarget {
public:
    Owner() {
        OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) {
            const auto* nm = reinterpret_cast<const NMGRID*>(l);
            notes.push_back({int(nm->hdr.code), nm->row, nm->column, nm->info, nm->extra});
            if (hook) hook(*nm);
            const auto it = answers.find(int(nm->hdr.code));
            return win::LRESULT(it == answers.end() ? 1 : it->second);
        });
        OnMessage(win::WM_HSCROLL, [this](win::WPARAM w, win::LPARAM) {
            hscrolls.push_back(int(w));
            return win::LRESULT(0);
        });
        OnMessage(Msg::GridColumnsFitted, [this](win::WPARAM, win::LPARAM) {
            ++columnsFitted;
            return win::LRESULT(0);
        });
        CreateHandle();
        resize(600, 400);
    }

    std::vector<Note> Of(int code) const {
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.code == code) out.push_back(n);
        return out;
    }

    std::vector<Note> notes;
    std::map<int, int> answers;              // code -> answer; 1 when absent
    std::function<void(const NMGRID&)> hook; // sees every notification before it is answered
    std::vector<int> hscrolls;               // wParam of WM_HSCROLL posted to the owner
    int columnsFitted = 0;                   // messages 1174 received
};

// Colours the tests look for in pixels.
inline constexpr win::COLORREF kText = win::RGB(0, 0, 0);
inline constexpr win::COLORREF kBack = win::RGB(255, 255, 255);
inline constexpr win::COLORREF kPairText = win::RGB(255, 255, 0);
inline constexpr win::COLORREF kPairBack = win::RGB(0, 0, 160);

class GridTest : public ::testing::Test {
protected:
    // A grid of rows x columns at (0,0) in a 400 x 200 rectangle (no frame), every cell 16
    // pixels high and 70 wide plus its grid lines.
    void Make(uint32_t rows, uint32_t columns, uint32_t options, QSize size = {400, 200}) {
        GridCreateParams p;
        p.rect = QRect(QPoint(0, 0), size);
        p.parent = &owner;
        p.id = 500;
        p.style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_TABSTOP;
        p.rows = rows;
        p.columns = columns;
        p.font = &font;
        p.textColor = kText;
        p.backColor = kBack;
        p.pair0Text = kPairText;
        p.pair0Back = kPairBack;
        p.options = options;
        grid = std::make_unique<win::Final<CGGrid>>(p);
        owner.resize(owner.size().expandedTo(size));
        owner.show();
        Settle();
    }
    // Runs posted messages and pending paints.
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }
    QImage Grab() {
        Settle();
        return grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    static QRgb Rgb(win::COLORREF c) { return win::ToQColor(c).rgb(); }

    // Writes the texts into the column, row index by row index.
    void Fill(int column, const std::vector<std::string>& texts) {
        for (size_t row = 0; row < texts.size(); ++row)
            grid->SetItemText(int(row), column, QString::fromStdString(texts[row]), 0);
    }
    // The column's texts in display order.
    std::vector<std::string> Shown(int column) const {
        std::vector<std::string> out;
        for (int row : grid->GetRowOrderArray())
            out.push_back(grid->GetItemText(row, column).toStdString());
        return out;
    }

    QFont font{QStringLiteral("DejaVu Sans"), 9};
    win::Final<Owner> owner;
    std::unique_ptr<CGGrid> grid;
};

} // namespace gridtest
