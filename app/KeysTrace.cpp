/*
 * Appends trace lines from two sources, the application's focusChanged signal and an event filter
 * on the application object. Both name a widget through the same walk up its parents and write to
 * the same file. The tracer exists only when the environment variable is set and the application
 * object has been created.
 */
#include "app/KeysTrace.h"

#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"

#include <QApplication>
#include <QEvent>
#include <QFile>

namespace {

class CKeysTrace : public QObject {
public:
    explicit CKeysTrace(const QString& path) : m_File(path) {
        // Unbuffered, so each line reaches the file as it is written and a reader can follow the
        // run.
        m_File.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { Keys(now); });
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        // Spontaneous events come from the window system, as when the user minimizes a window;
        // only the program's own shows and hides count.
        if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType() ||
            e->spontaneous())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const bool frame = qobject_cast<CMDIChild*>(widget) != nullptr;
        const Qt::WindowType kind = widget->windowType();
        if (frame || (widget->isWindow() && kind != Qt::Popup && kind != Qt::ToolTip))
            Write(type == QEvent::Show ? "shown" : "hidden", Name(widget));
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }

private:
    static QString ClassOf(const QObject* object) {
        return QString::fromLatin1(object->metaObject()->className());
    }

    static QString Name(QWidget* widget) {
        // The nearest view or frame wins over the top-level window; a null widget skips the loop
        // and gives "none".
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            if (dynamic_cast<CMDIChildView*>(w)) return ClassOf(w);
            if (auto* frame = qobject_cast<CMDIChild*>(w); frame && frame->GetView())
                return ClassOf(frame->GetView());
            if (w->isWindow()) {
                if (w->inherits("QMainWindow")) return QStringLiteral("main");
                return w->windowTitle().isEmpty() ? ClassOf(w) : w->windowTitle();
            }
        }
        return QStringLiteral("none");
    }

    void Keys(QWidget* now) {
        const QString name = Name(now) + QLatin1Char('\t') + (now ? ClassOf(now) : QString());
        if (name == m_Keys) return;
        m_Keys = name;
        Write("keys", name);
    }

    void Write(const char* what, const QString& text) {
        m_File.write(what + ('\t' + text.toUtf8()) + '\n');
    }

    QFile m_File;
    QString m_Keys;
};

} // namespace

void InstallKeysTrace() {
    const QString path = qEnvironmentVariable("ZOVA_KEYS_TRACE");
    if (path.isEmpty() || !qApp) return;
    auto* trace = new CKeysTrace(path);
    // The application object owns the tracer and deletes it, which closes the file.
    trace->setParent(qApp);
    qApp->installEventFilter(trace);
}
