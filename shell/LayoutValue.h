#pragma once

// The layout value a window keeps in the user settings: the frame's rectangle as
// "left,top,right,bottom", "|", "1" or "0" for caption shown, "|", the title (a single blank
// when empty), "|", then the window's own fields, each closed by "|".

#include "shell/FramePlacement.h"

#include <QString>
#include <QStringList>

#include <optional>

struct LayoutValue {
    std::optional<FrameRect> rect; // none when missing or damaged
    std::optional<bool> caption;   // none when missing or damaged
    QString title;                 // empty for the single blank
    QStringList fields;            // the window's own fields

    // Coordinates outside this range are damage, not a place on any screen.
    static constexpr int kCoordinateLimit = 32767;

    QString Format() const;
    // Reads a value field by field: a damaged rectangle or caption flag is left out and the
    // other fields still count. A value without its closing "|" is read up to its end.
    static LayoutValue Parse(const QString& text);
};
