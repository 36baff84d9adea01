#pragma once

// The letters that Alt reaches in a window and that two of its controls or more take: buttons
// and labels (a label's letter goes to its buddy); hidden controls take none. Alt and a letter
// that two controls take only moves the focus between them.

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QStringList>
#include <QWidget>

inline QStringList SharedMnemonics(const QWidget* window) {
    QMap<QKeySequence, QStringList> owners;
    const auto take = [&](const QWidget* w, const QString& text) {
        if (!w->isVisibleTo(window)) return;
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (!key.isEmpty()) owners[key] << text;
    };
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        take(b, b->text());
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy()) take(l, l->text());
    QStringList shared;
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        if (it.value().size() > 1) shared << it.value().join(QStringLiteral(" / "));
    return shared;
}
