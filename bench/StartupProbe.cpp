// Preloaded (LD_PRELOAD) into a program that bench_startup starts: says when the first paint of
// a window of each class that ZOVA_PROBE_PAINTS names (comma-separated, e.g. "CZOVAMain,CLogon")
// is done, as a line "<class> <nanoseconds of CLOCK_MONOTONIC>" on the standard output, and ends
// the program at once when the last has been painted. A paint of any widget inside the window
// counts; the time is taken once the paint pass that drew it is over.

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class PaintProbe : public QObject {
public:
    explicit PaintProbe(QStringList classes) : m_waiting(std::move(classes)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            for (qsizetype i = 0; i < m_waiting.size(); ++i) {
                if (!w->inherits(m_waiting[i].toLatin1().constData())) continue;
                m_painted.append(m_waiting.takeAt(i));
                // After the paint pass: the event loop's next turn.
                QTimer::singleShot(0, this, [this] { Report(); });
                return false;
            }
        }
        return false;
    }

private:
    void Report() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        for (const QString& name : m_painted)
            std::printf("%s %lld\n", name.toLatin1().constData(),
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        m_painted.clear();
        if (!m_waiting.isEmpty()) return;
        std::fflush(stdout);
        _exit(0);
    }

    QStringList m_waiting;
    QStringList m_painted;
};

void InstallPaintProbe() {
    const QStringList classes =
        qEnvironmentVariable("ZOVA_PROBE_PAINTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (classes.isEmpty()) return;
    auto* probe = new PaintProbe(classes);
    probe->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallPaintProbe)
