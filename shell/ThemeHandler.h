#pragma once

// CThemeHandler: reads and writes themes, the named arrangements of the program's windows saved
// in ".thm" files (shell/ThemeFile.h): the placement of every child frame and the state block
// of every window of the kinds themes cover. The user's theme is applied after logon and saved
// when the user's settings are saved at logoff; the Appearance page lists, applies and saves
// named themes; a market watch saves and re-applies its own records. Built on the stack where it
// is needed, on the GUI thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include <QPointer>

class CMDIChild;
class CMDIChildView;

// Write modes of WriteThemeFile.
enum ThemeWriteMode : int {
    kThemeCompare = 0,      // only tell whether the arrangement is the one of the checksum
    kThemeWrite = 1,        // write the file
    kThemeWriteChanged = 2, // write the file unless the arrangement is the one of the checksum
};

// List modes of ListThemes.
enum ThemeListMode : int {
    kListThemeFolder = 0, // the themes folder
    kListUserFolder = 1,  // the user's theme folder
    kListBothFolders = 2, // both, the themes folder first
    kListFindByName = 3,  // both, stopping at the first file whose stored name is names[0]
};

class CThemeHandler {
public:
    static constexpr int kThemeKindCount = 17;
    static constexpr int kClosedKindCount = 11;
    // The standard theme's name, and the mark of a temporary theme's file name.
    static const QString kStandardTheme;
    static const QString kTemporaryMark;

    CThemeHandler();
    virtual ~CThemeHandler() = default;
    CThemeHandler(const CThemeHandler&) = delete;
    CThemeHandler& operator=(const CThemeHandler&) = delete;

    // Builds the arrangement now and, by mode, compares its checksum with `compare` or writes it
    // as a theme named `name` to `path` (Windows form), with the list flag. The arrangement's
    // checksum goes to `checksum` in every mode. Mode 0: 1 when the checksums are equal. Modes 1
    // and 2: 1 when the file was written (mode 2 writes nothing, 0, when they are equal); 0 when
    // the file's folder cannot be made or the file cannot be written.
    int WriteThemeFile(const QString& name, const QString& path, int listFlag,
                       std::uint32_t& checksum, int mode, std::uint32_t compare);
    // Reads a theme. With `apply` it places the frames and gives the windows their state
    // blocks (all kinds with filter -1, or the window of kind and number); without it, it hands
    // out the record of a window of that kind and number that is not open, as frame key (4
    // bytes), length (2) and data, in `record`. A missing file applies the default arrangement.
    // 0 when the file is refused (a version this program cannot read, a damaged or too long
    // file: nothing is changed and the user is told); else 1.
    int LoadTheme(const QString& path, int apply, int kindFilter, int numberFilter,
                  QByteArray* record, int setCurrent);
    // The themes of the folders of the mode (ThemeListMode); the number of entries appended.
    int ListThemes(int mode, QStringList& names, QStringList& paths, std::vector<int>& flags);
    // 1 with the path and list flag of the first theme file whose stored name is `name`.
    int FindThemeByName(const QString& name, QString& path, int& listFlag);
    // Applies the user's theme after logon: DefaultTheme, else the standard theme, else the
    // default arrangement, which then becomes the standard theme.
    void LoadStartupTheme();
    // Saves the arrangement when the user's settings of a market are saved, by save reason 1-6.
    void SaveCurrentTheme(int reason, int market);
    // Re-applies the current theme's record of the newest open market watch to a window of the
    // kind; 0 when the current theme's file is not found.
    int ReapplyTheme(int kind);
    // Deletes the temporary themes of the themes folder; 0 after a failed deletion (told).
    int DeleteTemporaryThemes();
    // Closes every window of the kinds themes do not cover, before a theme is applied.
    void CloseNonThemeWindows();

    // The themes folder, the user's theme folder, a market's theme folder, and the name of a
    // market user's theme file (or of the temporary one).
    QString GetThemeFolder() const;
    QString GetUserFolder() const;
    QString GetMarketThemeFolder(int market) const;
    QString GetThemeFileName(int market, bool temporary) const;

    // The kinds themes cover, in the order they are saved, then the kinds closed before a
    // theme is applied.
    std::array<std::int32_t, kThemeKindCount + kClosedKindCount> m_WindowKinds;

private:
    using FrameMap = std::map<int, QPointer<CMDIChild>>;
    FrameMap BuildFrameMap() const;
    // The window of a theme kind's slot when it takes part in themes, else null.
    CMDIChildView* ThemeView(int kind, int index) const;
    bool AppendWindowRecords(QByteArray& body);
    bool AppendClosedMarketWatches(QByteArray& body);
    int ApplyDefaults(const FrameMap& frames);
};
