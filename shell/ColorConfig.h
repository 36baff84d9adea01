#pragma once

// CColorConfig: the "Appearance Settings" page (template 143) of the System Configuration sheet,
// there while a session is logged on. It shows the current theme and saves the arrangement as a
// new theme, picks the colour scheme in use from the schemes of the colour folder, saves the
// scheme under another name, and edits single colours of one open window, which the windows take
// at Apply. It works through one colour scheme for its whole life.

#include "controls/PropertySheet.h"
#include "platform/win/Color.h"
#include "shell/ColorScheme.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CColourButton;
class QComboBox;
class QPushButton;

class CColorConfig : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kMaxSchemes = 30;
    static constexpr const char* kMyScheme = "My Color Scheme";
    static constexpr const char* kModified = " (Modified)";
    static constexpr const char* kReadFailed = "Reading the Requested Color Scheme File was not "
                                               "successful!! Reverting Back To The Old Choice ";
    static constexpr const char* kCopyFailed = "System Couldnot save the Color Scheme!";
    static constexpr int kUserThemeType = 1001;
    static constexpr int kLastStandardType = 1000;

    CColorConfig();

    // The item names of a kind's colours, in block order (one empty name for a kind without).
    static QStringList ItemNames(int kind);

    void OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;
    void OnCancel() override;
    win::LRESULT OnQuerySiblings(win::WPARAM wParam, win::LPARAM lParam) override;

    // What the controls do.
    void OnWindowChosen();
    void OnItemChosen();
    void OnColourButton();
    void OnSchemeChosen();
    void OnSaveSchemeAs();
    void OnSaveTheme();

    CColorScheme& Scheme() { return m_Scheme; }
    win::COLORREF Swatch() const { return m_nSwatch; }
    QString ThemeName() const { return m_strTheme; }

    // The file the scheme is saved to, asked of the user (empty: cancelled); tests answer it.
    using FileAsker = std::function<QString(QWidget* parent, const QString& initial)>;
    static void SetFileAsker(FileAsker asker);

private:
    // Any command of the page's controls: Apply follows the page's changes.
    void Command();
    void FillThemeList();
    void FillWindowList();
    void FillSchemeList();
    void FillItemList(int kind);
    // The colour of the chosen item of the chosen window, shown on the button.
    void RefreshSwatch();
    win::COLORREF* ChosenColour();
    void EnableChoices(bool enable);
    void SelectCurrentScheme();
    QString SchemeOfEntry(const QString& entry) const;

    CColorScheme m_Scheme;
    QString m_strTheme;
    QStringList m_ThemeNames;
    QStringList m_ThemePaths;
    std::vector<int> m_ThemeTypes;
    int m_nSchemeEntry = -1;
    QString m_strStartScheme; // the entry chosen before the first pick since opening or Apply
    bool m_bStartRemembered = false;
    int m_nKind = 0;
    int m_nInstance = 0;
    int m_nItem = 0;
    win::COLORREF m_nSwatch = 0;
    // The window whose colour change was recorded last (-1: none since opening or Apply).
    int m_nRecordedKind = -1;
    int m_nRecordedInstance = -1;
    bool m_bApplied = false;

    QComboBox* m_pThemes;
    QPushButton* m_pSaveTheme;
    QComboBox* m_pSchemes;
    QPushButton* m_pSaveScheme;
    QComboBox* m_pWindows;
    QComboBox* m_pItems;
    CColourButton* m_pColour;
};
