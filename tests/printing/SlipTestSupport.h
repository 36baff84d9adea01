#pragma once

// The slip printer's tests: a recording printer device, a raw queue kept in memory, a fixed
// exchange clock (15DEC2026 10:00), the message boxes answered, and the slip settings reset.

#include "platform/win/MessageBox.h"
#include "printing/PrintFonts.h"
#include "printing/PrinterDC.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/Sandbox.h"

#include <QStringList>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sliptest {

// Host time of a date at a time of day, exchange time.
inline int32_t HostAt(int year, int month, int day, int h = 0, int m = 0, int s = 0) {
    const qint64 days =
        ExchangeTime::DaysFromCivil(year, month, day) - ExchangeTime::DaysFromCivil(1980, 1, 1);
    return int32_t(days * 86400 + h * 3600 + m * 60 + s);
}
inline int32_t Today(int h, int m, int s) {
    return HostAt(2026, 12, 15, h, m, s);
}

// What a device was asked: "StartDoc <name>", "StartPage", "<x> <y> <L|V|R> <text>" (label,
// value or rule font), "EndPage", "EndDoc". It refuses the call named `refused`.
class SlipDevice final : public CPrinterDevice {
public:
    explicit SlipDevice(QStringList& calls, QString refused = QString())
        : m_calls(calls), m_refused(std::move(refused)) {}
    QSize PhysicalPageSize() const override { return {5400, 7200}; }
    QPoint PrintingOffset() const override { return {300, 300}; }
    bool DefaultTextMetrics(PrinterTextMetrics& metrics) const override {
        metrics = {50, 10, 36}; // char width 36, line height 53
        return true;
    }
    bool StartDoc(const QString& name) override { return Log("StartDoc " + name); }
    bool StartPage() override { return Log(QStringLiteral("StartPage")); }
    bool EndPage() override { return Log(QStringLiteral("EndPage")); }
    bool EndDoc() override { return Log(QStringLiteral("EndDoc")); }
    void TextOut(int x, int y, const QString& text, const QFont& font) override {
        const char* kind = font.pixelSize() == 2 ? "R" : font.weight() == QFont::Bold ? "L" : "V";
        Log(QStringLiteral("%1 %2 %3 %4").arg(x).arg(y).arg(QLatin1String(kind), text));
    }

private:
    bool Log(const QString& call) {
        m_calls << call;
        return call != m_refused;
    }
    QStringList& m_calls;
    QString m_refused;
};

// A raw queue that keeps each ended document: its name and bytes.
struct RawJob {
    QByteArray name;
    QByteArray bytes;
};
class SlipSpooler final : public CRawSpooler {
public:
    explicit SlipSpooler(std::vector<RawJob>& jobs) : m_jobs(jobs) {}
    bool Open() override { return true; }
    bool StartDocument(const QByteArray& name) override {
        m_job = {name, {}};
        return true;
    }
    void Write(QByteArrayView bytes) override { m_job.bytes += bytes.toByteArray(); }
    bool EndDocument() override {
        m_jobs.push_back(m_job);
        return true;
    }

private:
    std::vector<RawJob>& m_jobs;
    RawJob m_job;
};

// The printer and clock of a slip test: a recording device and raw queue (or no printer at
// all), the exchange clock at 15DEC2026 10:00 ("10:00:00" its text), the slip settings reset.
class SlipStage {
public:
    void Install() {
        ExchangeTime::SetClock(
            [] { return (qint64(Today(10, 0, 0)) + ExchangeTime::kHostEpochUnix) * 1000; });
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:00:00"); }});
        UsePrinter(true);
        gApp.m_bOnlineSlipPrinting = 1;
        gApp.m_nSlipForms = 0;
    }
    void Remove() {
        gApp.m_bOnlineSlipPrinting = 0;
        gApp.m_nSlipForms = 0;
        CPrinterDC::SetDeviceMaker({});
        CPrinterDC::SetSpoolerMaker({});
        ExchangeTime::SetClockInputs({});
        ExchangeTime::SetClock({});
    }
    // A default printer, or none (no device and no queue); its device refuses `refused`.
    void UsePrinter(bool present, const QString& refused = QString()) {
        CPrinterDC::SetDeviceMaker([this, present, refused]() -> std::unique_ptr<CPrinterDevice> {
            return present ? std::make_unique<SlipDevice>(calls, refused) : nullptr;
        });
        CPrinterDC::SetSpoolerMaker([this, present]() -> std::unique_ptr<CRawSpooler> {
            return present ? std::make_unique<SlipSpooler>(jobs) : nullptr;
        });
    }
    // The device's calls as plain strings, which failures print readably.
    std::vector<std::string> Calls(qsizetype from = 0, qsizetype count = -1) const {
        std::vector<std::string> out;
        for (const QString& call : calls.mid(from, count))
            out.push_back(call.toStdString());
        return out;
    }

    QStringList calls;
    std::vector<RawJob> jobs;
};

// The message area's server as the slip printer finds it: the lines posted to it for the
// current market's message area.
class MessageAreaLines {
public:
    MessageAreaLines() {
        m_server.OnMessage(Msg::StatusText, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            if (l && gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock)) {
                if (win::LOWORD(w) & Msg::kCurrentMarketText)
                    m_lines << QString::fromLatin1(reinterpret_cast<const char*>(data));
                gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            }
            return win::LRESULT(0);
        });
        m_server.CreateHandle();
        m_slot = gApp.m_WindowKinds.Register(kWndMessageServer, &m_server);
    }
    ~MessageAreaLines() { gApp.m_WindowKinds.Unregister(kWndMessageServer, m_slot); }
    MessageAreaLines(const MessageAreaLines&) = delete;
    MessageAreaLines& operator=(const MessageAreaLines&) = delete;
    // The lines posted so far.
    QStringList Lines() {
        wintest::DeliverPosted();
        return m_lines;
    }

private:
    wintest::Target m_server;
    int m_slot = -1;
    QStringList m_lines;
};

class SlipTest : public Sandbox, public SlipStage {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        boxes = std::make_unique<win::CMessageBoxResponder>();
        Install();
    }
    void TearDown() override {
        Remove();
        boxes.reset();
        Sandbox::TearDown();
    }
    int ErrorBoxes() const {
        int n = 0;
        for (const auto& box : boxes->Boxes())
            n += box.text == QLatin1String("Error - cannot start print job");
        return n;
    }

    std::unique_ptr<win::CMessageBoxResponder> boxes;
};

} // namespace sliptest

#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace sliptest {

// A device that paints a slip on a page of a paint device (a PDF printer or an image), as the
// system's printer device does: text placed by its top left, the default print font's metrics.
class PaintedSlipDevice final : public CPrinterDevice {
public:
    explicit PaintedSlipDevice(QPaintDevice* target) : m_target(target) {}
    QSize PhysicalPageSize() const override { return {m_target->width(), m_target->height()}; }
    QPoint PrintingOffset() const override { return {0, 0}; }
    bool DefaultTextMetrics(PrinterTextMetrics& metrics) const override {
        const QFontMetrics font(DefaultPrinterFont(), m_target);
        metrics = {font.ascent() + font.descent(), std::max(0, font.leading()), font.maxWidth()};
        return true;
    }
    bool StartDoc(const QString&) override {
        if (auto* image = dynamic_cast<QImage*>(m_target)) image->fill(Qt::white);
        return m_painter.begin(m_target);
    }
    bool StartPage() override { return true; }
    bool EndPage() override { return true; }
    bool EndDoc() override { return m_painter.end(); }
    void TextOut(int x, int y, const QString& text, const QFont& font) override {
        m_painter.setFont(font);
        m_painter.drawText(x + 40, y + 40 + m_painter.fontMetrics().ascent(), text);
    }

private:
    QPaintDevice* m_target;
    QPainter m_painter;
};

} // namespace sliptest
