#pragma once

// The faces the windows ask for by their Windows names, shown through faces of the same widths
// that this system installs (scripts/packages.d/fonts.txt): Arial, Times New Roman and Courier
// New through their metric-compatible faces, the narrow sans-serif faces through the closest
// narrow face. Without them the font library falls back to its default sans-serif face, which
// is wider, and texts cut short in fields and column titles sized in pixels for the original
// faces.
//
// The application's own font, taken by every window that chooses none, is the system's default
// GUI font: "MS Sans Serif" at 8 points.

class QFont;

namespace win {

inline constexpr char kDefaultGuiFace[] = "MS Sans Serif";
inline constexpr int kDefaultGuiPointSize = 8;

struct FontFace {
    const char* face;      // as the windows ask for it
    const char* installed; // the face shown for it
};
inline constexpr FontFace kFontFaces[] = {
    {"Arial", "Liberation Sans"},        {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},  {"MS Sans Serif", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans Condensed"}, {"Verdana", "DejaVu Sans Condensed"},
};

// Maps the faces and sets the application's font; on the GUI thread, after the application
// object is made and before any window is.
void InstallFontFaces();

// The windows give a font's height as the height of its whole character cell (ascent and
// descent, internal leading included), not as its em size: sizes `font` so that its cell is
// `pixels` high.
void SetCellHeight(QFont& font, int pixels);

// The height of the character cell of `font`, in pixels.
int CellHeight(const QFont& font);

} // namespace win
