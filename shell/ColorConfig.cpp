/*
 * Runs the settings page on which the user picks a colour scheme, edits single colours of open
 * windows and saves schemes and themes. The colours are captured from the windows into the blocks
 * of m_Scheme, and the choices in the window and item lists together index one colour there. An
 * edited colour stays in its block until OnApply saves the scheme and writes it to the windows. A
 * picked scheme goes to the windows at once, and OnCancel brings back the earlier one when nothing
 * was applied. The window list must be refreshed and captured before the lists are filled from it.
 */
#include "shell/ColorConfig.h"

#include "controls/ColourButton.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/AppearanceFiles.h"
#include "shell/ColourKinds.h"
#include "shell/DialogParts.h"
#include "shell/MDIChildView.h"
#include "shell/ResourceIds.h"
#include "shell/SaveThemeDlg.h"
#include "shell/SysConfiguration.h"
#include "shell/ThemeHandler.h"
#include "shell/WindowKinds.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char kColorConfigCaption[] = "Appearance Settings";
constexpr char kColorConfigTitle[] = "ZOVA-CDS";
constexpr char kCannotOverwrite[] = "Cannot overwrite theme ";
constexpr char kOverwriteCaption[] = "Overwrite";
constexpr char kAskOverwrite[] = "Do you want to overwrite theme ";
constexpr char kAskOverwriteCaption[] = "Overwrite Theme";
constexpr char kModifiedMark[] = "(Modified)";
constexpr QLatin1StringView kSchemeExtension(".ncf");
constexpr QLatin1StringView kSchemePattern("\\*.ncf");
constexpr QLatin1StringView kSchemeFileStart("\\Colour");
constexpr QLatin1StringView kThemeExtension(".thm");
constexpr char kSchemeFilter[] = "Colour Scheme File (*.ncf)";
// Negative, so that it cannot be taken for an index into m_ThemeNames, which is what the other
// theme entries carry.
constexpr int kModifiedEntry = -1; // the item data of a "(Modified)" theme entry

// Item lists shared by several kinds.
const char* const kDepthItems[] = {"BackGround",
                                   "ForeGround",
                                   "Price Increment Highlight",
                                   "Price Decrement Highlight",
                                   "Price Increment Text",
                                   "Price Decrement Text",
                                   "Selection BackGround",
                                   "Selection ForeGround"};
const char* const kInquiryItems[] = {"BackGround", "ForeGround", "Error Message BackGround",
                                     "Error Message ForeGround"};
const char* const kBookItems[] = {"Background ", "Text", "Error Line Background",
                                  "Error Line Text"};

// The item names of one or more window kinds. A name's position is also the position of its colour
// in the window's block, because ChosenColour indexes the block with the row chosen in the item
// list. Reordering or inserting a name therefore makes the rows after it edit different colours.
struct KindItems {
    std::initializer_list<int> kinds;
    std::initializer_list<const char*> items;
};
// Searched from the top by ItemNames, where the first entry naming the kind wins. Kinds handled by
// the switch in ItemNames never get here, so an entry for one of them would have no effect.
const KindItems kItems[] = {
    {{0}, {"BackGround"}},
    {{1}, {"BackGround", "ForeGround"}},
    {{2, 3}, {"BackGround", "Tick1", "Tick2"}},
    {{4}, {"BackGround", "ForeGround CD"}},
    {{6},
     {"Screen BackGround", "Screen ForeGround", "Price Increment Highlight",
      "Price Decrement Highlight", "Price Increment Text", "Price Decrement Text",
      "Data BackGround", "Data ForeGround"}},
    {{7},
     {"BackGround", "ForeGround", "Price Increment Highlight", "Price Decrement Highlight",
      "Price Increment ForeGround", "Price Decrement ForeGround", "Row Selector",
      "Selection Block Highlight", "Selection Block ForeGround", "Indicator Highlight",
      "Grid Lines"}},
    {{8}, {"BackGround", "ForeGround", "Spread MBP Data BackGround", "Spread MBP Data ForeGround"}},
    {{10}, {"BackGround", "ForeGround", "Grid Lines"}},
    {{11}, {"BackGround", "ForeGround", "Label Text"}},
    {{13}, {"Controls Background", "Graph background", "Axis", "Scale", "Text"}},
    {{20},
     {"Buy Background", "Buy Text", "Sell Background", "Sell Text", "Buy Error Line Background",
      "Buy  Error Line Text", "Sell Error Line Background", "Sell  Error Line Text"}},
    {{22},
     {"Buy Background", "Buy Text", "Sell Background", "Sell Text", "Error Line Background",
      "Error Line Text"}},
    {{30, 31}, {"Background ", "Text"}},
    {{39}, {"Background", "Text", "Row Separator"}},
    {{73},
     {"BackGround", "ForeGround", "Label Text", "Error Line BackGround", "Error Line Text",
      "Increment Highlight", "Decrement Highlight", "Increment Text", "Decrement Text",
      "Selection BackGround", "Selection ForeGround"}},
    {{77},
     {"BackGround", "ForeGround", "Price Increment Highlight", "Price Decrement Highlight",
      "Price Increment ForeGround", "Price Decrement ForeGround", "Row Selector", "Grid Lines"}},
};

// Kinds the window list leaves out: their colours are not edited here.
bool Unlisted(int kind) {
    return kind == kWndMBO || kind == kWndAucInquiry || kind == 64 || kind == 65;
}

// A slot must hold a window object, a live handle and the themed mark. The handle is tested as
// well because a pointer left in a slot does not show that its window still exists.
bool OpenAndListed(int kind, int instance) {
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kind, instance);
    return slot.pWnd && win::IsWindow(slot.hWnd) && slot.bThemed == 1;
}

// Without a valid configured market this is the currency derivatives folder, since DataMarket
// falls back to that market.
QString ColourFolder() {
    return gHandler.GetPath(Appearance::DataMarket(), DataPaths::kColourFolder);
}

// The GUI thread's file asker; none: the save-file dialog.
CColorConfig::FileAsker s_fileAsker;

// Answers the chosen path, or an empty text when the dialog is cancelled; OnSaveSchemeAs takes the
// empty text as a cancel.
QString AskFile(QWidget* parent, const QString& initial) {
    if (s_fileAsker) return s_fileAsker(parent, initial);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("ncf"));
    dialog.setNameFilter(QLatin1String(kSchemeFilter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The path is built with backslashes, so it is converted before QFileInfo splits it into the
    // folder to open and the file name to propose.
    const QFileInfo start(zfs::NativePath(initial));
    dialog.setDirectory(start.path());
    dialog.selectFile(start.fileName());
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace

void CColorConfig::SetFileAsker(FileAsker asker) {
    s_fileAsker = std::move(asker);
}

// Looks first among the lists shared by several kinds, then in kItems. An unknown kind gets one
// empty name rather than no names, so the item list still has a row 0 to select.
QStringList CColorConfig::ItemNames(int kind) {
    auto list = [](std::initializer_list<const char*> names, std::size_t count) {
        QStringList out;
        for (const char* name : names)
            if (std::size_t(out.size()) < count) out << QLatin1String(name);
        return out;
    };
    auto array = [](const auto& names) {
        QStringList out;
        for (const char* name : names)
            out << QLatin1String(name);
        return out;
    };
    switch (kind) {
    case 5:
    case 68:
    case 74:
        return array(kDepthItems);
    case 9:
    case 33:
        return array(kInquiryItems);
    case 21:
    case 28:
    case 37:
    case 40:
    case 41:
        return array(kBookItems);
    default:
        break;
    }
    for (const KindItems& entry : kItems)
        for (const int k : entry.kinds)
            if (k == kind) return list(entry.items, entry.items.size());
    return QStringList{QString()};
}

// Builds the controls, lays them out and connects them; the lists stay empty until OnInitDialog.
// The object names are derived from the dialog item ids, so each control can be found by its id.
// The theme list is disabled and has no handler: it shows the theme in use, but a theme is not
// chosen here.
CColorConfig::CColorConfig() : CPropertyPage(kIdColorConfig, QLatin1String(kColorConfigCaption)) {
    DialogParts::UseDialogFont(this);
    auto named = [this](auto* widget, int id) {
        widget->setObjectName(win::DialogItemName(id));
        return widget;
    };
    m_pThemes = named(new QComboBox(this), kIdcThemeList);
    m_pThemes->setEnabled(false);
    m_pSaveTheme = named(new QPushButton(QStringLiteral("Save &As..."), this), kIdcSaveTheme);
    m_pSchemes = named(new QComboBox(this), kIdcSchemeList);
    m_pSaveScheme = named(new QPushButton(QStringLiteral("Sa&ve As..."), this), kIdcSaveScheme);
    m_pWindows = named(new QComboBox(this), kIdcWindowList);
    m_pItems = named(new QComboBox(this), kIdcItemList);
    m_pColour = new CColourButton(this, kIdcColourButton, true);
    m_pColour->setFixedSize(110, 28);

    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QLatin1String(text), this);
        l->setBuddy(buddy);
        return l;
    };
    auto* layout = new QGridLayout(this);
    auto* preview = new QGroupBox(this);
    auto* previewLayout = new QVBoxLayout(preview);
    auto* none = new QLabel(QStringLiteral("Preview Not Available"), preview);
    none->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(none);
    preview->setMinimumHeight(80);
    layout->addWidget(preview, 0, 0, 1, 3);
    layout->addWidget(label("&Theme", m_pThemes), 1, 0);
    layout->addWidget(m_pThemes, 2, 0, 1, 2);
    layout->addWidget(m_pSaveTheme, 2, 2);
    layout->addWidget(label("Colo&ur Scheme", m_pSchemes), 3, 0);
    layout->addWidget(m_pSchemes, 4, 0, 1, 2);
    layout->addWidget(m_pSaveScheme, 4, 2);
    layout->addWidget(label("Appearance &Settings for", m_pWindows), 5, 0);
    layout->addWidget(m_pWindows, 6, 0, 1, 3);
    layout->addWidget(label("&Item", m_pItems), 7, 0);
    layout->addWidget(label("Ch&oose Colour", m_pColour), 7, 2);
    layout->addWidget(m_pItems, 8, 0, 1, 2);
    layout->addWidget(m_pColour, 8, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(9, 1);

    // The lists are connected through activated, which Qt emits for a choice by the user and not
    // for setCurrentIndex. Filling or reselecting a list in code thus neither marks the page as
    // changed nor runs a handler, and the code must refresh dependent controls itself.
    connect(m_pWindows, &QComboBox::activated, this, [this] {
        Command();
        OnWindowChosen();
    });
    connect(m_pItems, &QComboBox::activated, this, [this] {
        Command();
        OnItemChosen();
    });
    connect(m_pSchemes, &QComboBox::activated, this, [this] {
        Command();
        OnSchemeChosen();
    });
    connect(m_pColour, &QPushButton::clicked, this, [this] {
        Command();
        OnColourButton();
    });
    connect(m_pSaveScheme, &QPushButton::clicked, this, [this] {
        Command();
        OnSaveSchemeAs();
    });
    connect(m_pSaveTheme, &QPushButton::clicked, this, [this] {
        Command();
        OnSaveTheme();
    });
}

// --- activation and the sheet's Apply ---

void CColorConfig::Command() {
    // Every command of the page's controls is one Apply takes: the first after the page comes
    // up is no exception.
    SetModified(true);
}

// Records in gApp that this page was the last one shown, each time it comes up.
bool CColorConfig::OnSetActive() {
    gApp.m_nSysConfigPage = CSysConfiguration::kAppearancePage;
    return true;
}

// Takes back the page's changed mark whatever the parameter is; only the answer depends on it, 1
// for a wParam of 0 and 0 otherwise.
win::LRESULT CColorConfig::OnQuerySiblings(win::WPARAM wParam, win::LPARAM) {
    SetModified(false);
    return wParam == 0 ? 1 : 0;
}

// The choices start disabled and are enabled by the fill methods once there is something to edit.
// FillWindowList reads the window lists and captions of m_Scheme, so these are refreshed first.
// The recorded window starts as -1, -1, which matches no window, so that the first edit is always
// recorded.
void CColorConfig::OnInitDialog() {
    EnableChoices(false);
    FillThemeList();
    m_Scheme.m_strName = gApp.m_strColorScheme;
    m_nItem = 0;
    m_bApplied = false;
    m_nRecordedKind = m_nRecordedInstance = -1;
    m_Scheme.RefreshWindowList();
    m_Scheme.CaptureFromWindows();
    FillWindowList();
    FillSchemeList();
    FillItemList(gApp.m_nLastColourKind);
}

// Takes over everything chosen so far: clearing m_bStartRemembered and setting m_bApplied keeps
// OnCancel from undoing it. The file and the windows are touched only when a colour was edited,
// while the scheme's name is stored in either case.
bool CColorConfig::OnApply() {
    m_bStartRemembered = false;
    m_bApplied = true;
    if (m_Scheme.m_bModified) {
        // The stored colours of the closed market watches come along into the file.
        for (int id = 1; id <= MarketWatchRegistry::kMaxEntries; ++id)
            if (m_Scheme.FindMarketWatchIndex(id) < 0) m_Scheme.Apply(kWndMarketWatch, id);
        // The order matters: the scheme is saved once the colours of the closed market watches are
        // loaded, then written to the windows, and only then captured again, so that the blocks
        // hold what the windows now show.
        m_Scheme.Save();
        m_Scheme.WriteToWindows();
        m_Scheme.KeepOpenMarketWatchBlocks();
        SelectCurrentScheme();
        m_Scheme.CaptureFromWindows();
        // The recorded window is forgotten, so that the next edit counts as the first one to its
        // window even if it is the same window as before.
        m_nRecordedKind = m_nRecordedInstance = -1;
        RefreshSwatch();
    }
    m_Scheme.m_bModified = false;
    // Needed without edited colours too: OnSchemeChosen puts a picked name into gApp but does not
    // set m_bModified itself.
    CAppSettings().WriteColorScheme(gApp.m_nCurrentMarket);
    // A stored theme shown: the "(Modified)" entries go.
    if (m_pThemes->currentData().toInt() != kModifiedEntry)
        for (int i = m_pThemes->count() - 1; i >= 0; --i)
            if (i != m_pThemes->currentIndex() && m_pThemes->itemData(i).toInt() == kModifiedEntry)
                m_pThemes->removeItem(i);
    return CPropertyPage::OnApply();
}

// Does nothing after an Apply or when no scheme was picked. The remembered text is a list entry,
// so SchemeOfEntry turns it back into a scheme name first.
void CColorConfig::OnCancel() {
    if (m_bApplied || !m_bStartRemembered) return;
    // The scheme picked without Apply goes: the one before comes back to the windows.
    gApp.m_strColorScheme = SchemeOfEntry(m_strStartScheme);
    // OnSchemeChosen tries a scheme out through m_strName with the name fixed; the way back goes
    // through the name in gApp instead, so the flag is cleared before Apply.
    m_Scheme.m_bNameFixed = false;
    m_Scheme.Apply(-1, -1);
}

// --- themes ---

void CColorConfig::FillThemeList() {
    CThemeHandler themes;
    // The three lists run in parallel: index i names the same theme in each, and i is also the
    // item data of its entry in the list box.
    themes.ListThemes(kListBothFolders, m_ThemeNames, m_ThemePaths, m_ThemeTypes);
    m_pThemes->clear();
    QString path;
    int type = 0;
    for (int i = 0; i < m_ThemeNames.size(); ++i) {
        m_pThemes->addItem(m_ThemeNames[i], i);
        if (m_ThemeNames[i] == gApp.m_strThemeName) {
            m_pThemes->setCurrentIndex(i);
            path = m_ThemePaths[i];
            type = m_ThemeTypes[size_t(i)];
        }
    }
    // The theme in use is compared with its file by the checksum kept in gApp. When they differ,
    // an extra entry with the modified mark is added and selected; a name that already bears the
    // mark does not get it twice. A theme not found in the list is compared with an empty path and
    // type 0.
    std::uint32_t checksum = 0;
    if (!themes.WriteThemeFile(gApp.m_strThemeName, path, type, checksum, kThemeCompare,
                               gApp.m_nThemeChecksum)) {
        const QString name = gApp.m_strThemeName.contains(QLatin1String(kModifiedMark))
                                 ? gApp.m_strThemeName
                                 : gApp.m_strThemeName + QLatin1String(kModified);
        m_pThemes->addItem(name, kModifiedEntry);
        m_pThemes->setCurrentIndex(m_pThemes->count() - 1);
    }
    m_strTheme = m_pThemes->currentText();
}

// Saves under the name from the dialog. A name not in the list makes a new file in the user's
// folder, a user theme's name overwrites that theme after a question, and a standard theme or a
// modified entry is refused.
void CColorConfig::OnSaveTheme() {
    CSaveThemeDlg dialog(this);
    if (dialog.DoModal() != QDialog::Accepted) return;
    const QString name = dialog.m_strName;
    QString path;
    for (int i = 0; i < m_pThemes->count(); ++i) {
        // Names are compared without regard to case, so "blue" finds "Blue" and the user is asked
        // before it is replaced.
        if (m_pThemes->itemText(i).compare(name, Qt::CaseInsensitive) != 0) continue;
        const int stored = m_pThemes->itemData(i).toInt();
        // The modified entry must be tested first: its -1 is no index into m_ThemeTypes, and the
        // short-circuit keeps it from being used as one.
        if (stored == kModifiedEntry || m_ThemeTypes[size_t(stored)] <= kLastStandardType) {
            win::MessageBox(0, QLatin1String(kCannotOverwrite) + name,
                            QLatin1String(kOverwriteCaption), win::MB_OK | win::MB_ICONSTOP);
            return;
        }
        path = m_ThemePaths[stored];
    }
    CThemeHandler themes;
    std::uint32_t checksum = 0;
    if (!path.isEmpty()) {
        // No is the default button, so a hasty Enter keeps the old theme. An overwritten theme
        // already has its entry, which is why the lists are left alone here.
        if (win::MessageBox(0, QLatin1String(kAskOverwrite) + name + QLatin1Char('?'),
                            QLatin1String(kAskOverwriteCaption),
                            win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) ==
            win::IDYES)
            themes.WriteThemeFile(name, path, kUserThemeType, checksum, kThemeWrite, 0);
        return;
    }
    path = themes.GetUserFolder() + QLatin1Char('\\') + name + kThemeExtension;
    // The lists grow only after the file was written, and all of them together, to stay parallel.
    // With four themes listed the new one gets index 4, the new size of 5 less one.
    if (!themes.WriteThemeFile(name, path, kUserThemeType, checksum, kThemeWrite, 0)) return;
    m_ThemeNames << name;
    m_ThemePaths << path;
    m_ThemeTypes.push_back(kUserThemeType);
    m_pThemes->addItem(name, int(m_ThemeNames.size()) - 1);
}

// --- the windows and their colours ---

void CColorConfig::EnableChoices(bool enable) {
    m_pColour->setEnabled(enable);
    m_pWindows->setEnabled(enable);
    m_pItems->setEnabled(enable);
}

// Lists the open themed windows and selects the one recorded in gApp. A kind appears only if its
// window in slot 0 is open. The instance goes into the upper 16 bits of the item data and the kind
// into the lower: instance 2 of kind 7 is stored as 131079.
void CColorConfig::FillWindowList() {
    m_pWindows->clear();
    const auto& lists = m_Scheme.m_KindWindows;
    for (int kind = 1; kind <= m_Scheme.m_nHighestKind && kind < int(lists.size()); ++kind) {
        if (Unlisted(kind) || !OpenAndListed(kind, 0)) continue;
        // These two kinds are exempt from the InSlot test below, which would otherwise leave them
        // out.
        const bool drawnApart = kind == kWndIndexGraph || kind == 60;
        if (!drawnApart && !CMDIChildView::InSlot(kind, 0)) continue;
        const int instances = gApp.m_WindowKinds.MaxInstances(kind);
        if (instances == 0) continue;
        // Market watches are looked for in every possible slot, other kinds only as far as
        // m_Scheme lists instances, but at least in slot 0.
        const int count = kind == kWndMarketWatch
                              ? instances
                              : std::max(1, int(lists[size_t(kind)].instances.size()));
        for (int j = 0; j < count; ++j)
            if (OpenAndListed(kind, j))
                m_pWindows->addItem(lists[size_t(kind)].captions.value(j), (j << 16) | kind);
    }
    // A recorded window that is not listed gives -1, which clears the selection; m_nKind,
    // m_nInstance and the enabled state then stay as they were.
    const int chosen =
        m_pWindows->findData((gApp.m_nLastColourInstance << 16) | gApp.m_nLastColourKind);
    m_pWindows->setCurrentIndex(chosen);
    if (chosen >= 0) {
        m_nKind = gApp.m_nLastColourKind;
        m_nInstance = gApp.m_nLastColourInstance;
        EnableChoices(true);
    }
    m_nItem = 0;
    RefreshSwatch();
}

// Shows the items of a kind and selects the first. The kind passed in is replaced by the logon
// screen's when gApp has no window recorded yet.
void CColorConfig::FillItemList(int kind) {
    m_pItems->clear();
    if (gApp.m_nLastColourKind < 1) {
        // No window chose the page: it offers the logon screen, whose entry, when listed,
        // enables the choices.
        gApp.m_nLastColourKind = kWndLogon;
        FillWindowList();
        kind = kWndLogon;
    } else {
        EnableChoices(true);
    }
    m_pItems->addItems(ItemNames(kind));
    m_pItems->setCurrentIndex(0);
    m_nItem = 0;
    // Selecting row 0 in code runs no handler, so the swatch is brought up to date here.
    RefreshSwatch();
}

void CColorConfig::OnWindowChosen() {
    const int data = m_pWindows->currentData().toInt();
    // Undoes the packing of FillWindowList: 131079 gives kind 7 and instance 2.
    m_nKind = data & 0xFFFF;
    m_nInstance = data >> 16;
    m_nItem = 0;
    FillItemList(m_nKind);
}

void CColorConfig::OnItemChosen() {
    m_nItem = m_pItems->currentIndex();
    RefreshSwatch();
}

// Points into the block itself, not at a copy, so OnColourButton edits the scheme through it; the
// pointer must not be kept across a new capture. Null when no window is selected, the kind has no
// editable block, or the instance or item lies outside the blocks.
win::COLORREF* CColorConfig::ChosenColour() {
    const int data = m_pWindows->currentData().toInt();
    if (m_pWindows->currentIndex() < 0) return nullptr;
    const int kind = data & 0xFFFF;
    const int instance = data >> 16;
    if (kind == kWndMain || kind == kWndMBO || kind == kWndAucInquiry ||
        ColourKinds::BlockColours(kind) == 0)
        return nullptr;
    auto& blocks = m_Scheme.m_Blocks[size_t(kind)];
    // The item names and the blocks come from different places, so both indexes are checked; an
    // empty item list also gives an item of -1.
    if (instance >= int(blocks.size()) || m_nItem < 0 ||
        m_nItem >= int(blocks[size_t(instance)].size()))
        return nullptr;
    return &blocks[size_t(instance)][size_t(m_nItem)];
}

void CColorConfig::RefreshSwatch() {
    // Without an editable colour the swatch keeps the last one shown.
    if (const win::COLORREF* colour = ChosenColour()) m_nSwatch = *colour;
    m_pColour->SetColour(m_nSwatch);
}

void CColorConfig::OnColourButton() {
    win::COLORREF* colour = ChosenColour();
    if (!colour) return;
    const int data = m_pWindows->currentData().toInt();
    const int kind = data & 0xFFFF;
    const int instance = data >> 16;
    // Copied before the assignment below, which overwrites the colour the pointer refers to; the
    // comparison after it needs the old value.
    const win::COLORREF old = *colour;
    const win::COLORREF chosen = ColourChooser::Choose(this, old);
    *colour = chosen;
    m_nSwatch = chosen;
    m_pColour->SetColour(chosen);
    if (chosen == old) return;
    m_Scheme.m_bModified = true;
    // The window is told at Apply; a change right after one to the same window adds nothing.
    if (kind == m_nRecordedKind && instance == m_nRecordedInstance) return;
    m_nRecordedKind = kind;
    m_nRecordedInstance = instance;
    CColorScheme::ChangedWindowList& changed = m_Scheme.m_ChangedWindows[size_t(kind)];
    // A kind has five windows at most, so a full list already names this one.
    if (changed.count < CColorScheme::kMaxChangedWindows)
        changed.instances[size_t(changed.count++)] = instance;
}

// --- colour schemes ---

QString CColorConfig::SchemeOfEntry(const QString& entry) const {
    // Turns a list entry into a scheme name: the user's own scheme is listed under a fixed text,
    // other schemes under their names. SelectCurrentScheme does the reverse.
    return entry == QLatin1String(kMyScheme) ? gHandler.GetColorSchemeName() : entry;
}

void CColorConfig::SelectCurrentScheme() {
    const QString own = gHandler.GetColorSchemeName();
    const QString entry = gApp.m_strColorScheme.compare(own, Qt::CaseInsensitive) == 0
                              ? QLatin1String(kMyScheme)
                              : gApp.m_strColorScheme;
    // MatchFixedString compares the whole text without regard to case, so a name stored in other
    // letters does not get a second entry.
    int index = m_pSchemes->findText(entry, Qt::MatchFixedString);
    // The list holds the scheme in use, also beyond the thirty files it lists.
    if (index < 0 && !entry.isEmpty()) {
        m_pSchemes->addItem(entry);
        index = m_pSchemes->count() - 1;
    }
    m_pSchemes->setCurrentIndex(index);
    // Remembered as the last accepted entry: OnSchemeChosen returns to it when a pick fails and
    // takes the scheme to restore on cancel from it.
    m_nSchemeEntry = index;
}

// Lists the scheme files in the reverse of the order the folder gives them, up to kMaxSchemes,
// then selects the scheme in use. Folders that match the pattern are skipped and do not count
// towards the limit.
void CColorConfig::FillSchemeList() {
    const QString own = gHandler.GetColorSchemeName();
    m_Scheme.m_strFolder = ColourFolder();
    QStringList names;
    for (const QString& file : zfs::ListFolder(m_Scheme.m_strFolder + kSchemePattern)) {
        if (names.size() == kMaxSchemes) break;
        if (QFileInfo(zfs::NativePath(m_Scheme.m_strFolder + QLatin1Char('\\') + file)).isDir())
            continue;
        // Cuts the four characters of the extension: "Blue.ncf" becomes "Blue". A file named just
        // ".ncf" leaves an empty name, which the loop below passes over.
        names << file.left(file.size() - kSchemeExtension.size());
    }
    m_pSchemes->clear();
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        if (it->isEmpty()) continue;
        m_pSchemes->addItem(it->compare(own, Qt::CaseInsensitive) == 0 ? QLatin1String(kMyScheme)
                                                                       : *it);
    }
    SelectCurrentScheme();
}

// Tries the picked scheme on the windows at once. Only when that succeeds do gApp and the
// remembered entry take the new name; otherwise the list goes back to the last accepted entry.
void CColorConfig::OnSchemeChosen() {
    // Only the first pick since the last Apply is remembered, so trying several schemes in a row
    // still lets OnCancel return to the one before them all.
    if (!m_bStartRemembered) {
        m_strStartScheme = m_pSchemes->itemText(m_nSchemeEntry);
        m_bStartRemembered = true;
    }
    const QString name = SchemeOfEntry(m_pSchemes->currentText());
    m_Scheme.m_strName = name;
    m_Scheme.m_bNameFixed = true;
    // There are three outcomes: 0 for a damaged file, non-zero with m_bFileMissing set for a
    // missing one, and non-zero alone for success.
    const int applied = m_Scheme.Apply(-1, -1);
    if (applied && !m_Scheme.m_bFileMissing) {
        gApp.m_strColorScheme = name;
        m_nSchemeEntry = m_pSchemes->currentIndex();
        // The windows now have the new colours, so the blocks are captured again before the lists
        // and the swatch are refreshed from them.
        m_Scheme.CaptureFromWindows();
        FillWindowList();
        FillItemList(gApp.m_nLastColourKind);
    } else {
        // A damaged file was refused with its own message.
        if (applied)
            win::MessageBox(0, QLatin1String(kReadFailed), QLatin1String(kColorConfigTitle),
                            win::MB_OK);
        m_pSchemes->setCurrentIndex(m_nSchemeEntry);
    }
    // Both flags are reset after success and failure alike, so that neither affects a later Apply
    // of the scheme.
    m_Scheme.m_bNameFixed = false;
    m_Scheme.m_bFileMissing = false;
}

// Copies the stored file of the scheme in use to the name the user gives. The scheme in use does
// not change; the copy is only added to the choices.
void CColorConfig::OnSaveSchemeAs() {
    const QString folder = ColourFolder();
    const QString chosen = zfs::UserPath(AskFile(this, folder + kSchemeFileStart));
    if (chosen.isEmpty()) return;
    // The scheme in use is copied from the folder the dialog ended in.
    const QFileInfo target(chosen);
    const QString source =
        target.path() + QLatin1Char('/') + gApp.m_strColorScheme + kSchemeExtension;
    // The name is checked before the copy, since it becomes part of the source path and a
    // separator in it would lead to another folder.
    if (!Appearance::IsPlainFileName(gApp.m_strColorScheme) ||
        zfs::CopyFile(source, target.filePath(), false) != zfs::ERROR_SUCCESS) {
        win::MessageBox(0, QLatin1String(kCopyFailed), QLatin1String(kColorConfigTitle),
                        win::MB_OK);
        return;
    }
    // Reads the folder again, so that a copy saved there appears in the list.
    FillSchemeList();
}
