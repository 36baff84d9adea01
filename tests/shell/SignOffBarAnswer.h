#pragma once

// Answers every sign-off bar that opens: counts it, notes whether it opened locked, and once it
// is shown hands it to the answer (by default it is ended at once).

#include "shell/SignOffBar.h"

#include <QCoreApplication>
#include <QEvent>

#include <functional>
#include <utility>

class SignOffBarAnswer : public QObject {
public:
    explicit SignOffBarAnswer(std::function<void(CSignOffBar*)> answer =
                                  [](CSignOffBar* bar) { bar->done(0); })
        : m_Answer(std::move(answer)) {
        qApp->installEventFilter(this);
    }
    ~SignOffBarAnswer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* bar = qobject_cast<CSignOffBar*>(watched);
        if (bar && e->type() == QEvent::Show) {
            ++bars;
            if (bar->PasswordShown()) ++locked;
            QMetaObject::invokeMethod(
                bar, [this, bar] { m_Answer(bar); }, Qt::QueuedConnection);
        }
        return false;
    }
    int bars = 0;
    int locked = 0;

private:
    std::function<void(CSignOffBar*)> m_Answer;
};
