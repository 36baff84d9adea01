/*
 * Saves the arrangement of windows and frames as theme files, finds such files by name, and
 * applies them. WriteThemeFile collects frame records, then the records of open windows, then
 * those of closed market watches; LoadTheme replays a file in that order. The current theme's name
 * and body checksum live in gApp, and a save compares against that checksum to see whether
 * anything changed. LoadStartupTheme picks the theme and falls back step by step to the default
 * arrangement, while SaveCurrentTheme decides which file receives the changes.
 */
#include "shell/ThemeHandler.h"

#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/AppearanceFiles.h"
#include "shell/FrameRules.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/RegistryKey.h"
#include "shell/ThemeFile.h"
#include "shell/WindowKinds.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

const QString CThemeHandler::kStandardTheme = QStringLiteral("ZovaCD Standard");
const QString CThemeHandler::kTemporaryMark = QStringLiteral("-Temporary.thm");

namespace {

constexpr QLatin1StringView kThemeHandlerExtension(".thm");
constexpr QLatin1StringView kPattern("\\*.thm");
constexpr QLatin1StringView kUserFolderPrefix("\\User");
constexpr QLatin1StringView kFilePrefix("Theme_");
constexpr QLatin1StringView kThemeHandlerModified(" (Modified)");
constexpr QLatin1StringView kThemeHandlerModifiedMark("(Modified)");
constexpr QLatin1StringView kThemeHandlerPreviousView("PreviousView");

constexpr QLatin1StringView kIncompatible("Incompatible Theme Version!Update the Theme file. ");
constexpr QLatin1StringView kCouldNotSave("System Couldnot save the the current Theme!");
constexpr QLatin1StringView kCouldNotDelete("System couldnot delete the temporary file!");
constexpr QLatin1StringView
    kCouldNotDeleteCode("System couldnot delete the temporary file! Error Code : %1");
constexpr QLatin1StringView kThemeHandlerDamaged(
    "The theme file %1 is damaged and was not applied; the windows stay as they are.");

// Position decides a kind's role: the first kThemeKindCount entries are saved and applied, the
// rest are closed by CloseNonThemeWindows. The assert below checks only the sum of both counts, so
// a kind moved from one group to the other needs both constants changed.
constexpr std::int32_t kThemeHandlerKinds[] = {
    // Kinds saved in and applied from themes, in this order.
    kWndLogon, kWndPreviousTradesInq, kWndOutstandingOrdersInq, kWndIndex, kWndComInquiry,
    kWndCMTicker, kWndFOTicker, kWndMBP, kWndOrder, kWndMultiLegOrder, kWndTrade, kWndFullMessage,
    kWndMessage, kWndMarketWatch, kWndCCILMBP, kWndMBA, kWnd91TBillMBP,
    // Kinds closed before the Appearance page applies a theme.
    kWndAucInquiry, kWndSpdMBPDetails, kWndMktInq, kWndMBO, kWndSnapQuote, kWndSpdOutOrdDetails,
    kWndActivityLogInq, kWndOrderStatus, kWndSpdOrderStatus, kWndSpdActivityLog, kWndOptionChain};
static_assert(std::size(kThemeHandlerKinds) ==
              CThemeHandler::kThemeKindCount + CThemeHandler::kClosedKindCount);

// An existing folder counts as success, so a save can ask for its folder each time.
bool Created(int rc) {
    return rc == zfs::ERROR_SUCCESS || rc == zfs::ERROR_ALREADY_EXISTS;
}

// The folder part of a path: what comes before its last "\".
QString FolderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    // Without a backslash the result is empty, which WriteThemeFile takes to mean that there is no
    // folder to create.
    return cut < 0 ? QString() : path.left(cut);
}

// The mark is added once: "Blue" becomes "Blue (Modified)", and that name comes back unchanged
// however often it is saved.
QString WithModified(const QString& name) {
    return name.contains(kThemeHandlerModifiedMark) ? name : name + kThemeHandlerModified;
}

// The header and name of a theme file without reading its body.
bool ReadThemeHeader(const QString& path, ThemeFile::Header& header, QByteArray& name) {
    QFile file(zfs::NativePath(path));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    // The header and the longest name its length field can state fit in this read. The body's
    // checksum is not tested here, so a theme with a damaged body can still be listed and is
    // refused only when it is loaded.
    const QByteArray head =
        file.read(qint64(sizeof(ThemeFile::FileHeader)) + ThemeFile::kMaxRecordData);
    return ThemeFile::ReadHeader(head, header, name);
}

// The difference matters to LoadTheme: Missing brings the default arrangement, Refused leaves the
// windows as they are.
enum class ReadResult { Read, Missing, Refused };

// Reads and checks a whole theme file; a refusal tells the user unless `quiet`.
ReadResult ReadTheme(const QString& path, ThemeFile::Theme& theme, bool quiet) {
    QByteArray bytes;
    const int rc = zfs::ReadWholeFile(path, ThemeFile::kMaxFileBytes, &bytes);
    // A file that is too large or breaks off while being read is there but unusable, so it counts
    // as damaged. Other errors count as Missing, which LoadStartupTheme relies on when it passes
    // an empty path.
    bool damaged = rc == zfs::ERROR_FILE_TOO_LARGE || rc == zfs::ERROR_READ_FAULT;
    if (rc != zfs::ERROR_SUCCESS && !damaged) return ReadResult::Missing;
    if (!damaged) damaged = ThemeFile::Parse(bytes, theme) != ThemeFile::Status::Ok;
    if (damaged) {
        if (!quiet) Appearance::ShowError(QString(kThemeHandlerDamaged).arg(path));
        return ReadResult::Refused;
    }
    // Version 2000 is still read, 2001 is not. The test follows Parse, so a damaged file is
    // reported as damaged whatever version it states.
    if (theme.header.version >= ThemeFile::kFirstRefusedVersion) {
        if (!quiet) Appearance::ShowError(kIncompatible);
        return ReadResult::Refused;
    }
    return ReadResult::Read;
}

// Window records carry this key to name the frame they belong to; a view without a frame gives its
// own window id instead.
int FrameKeyOf(CMDIChildView* view) {
    const CMDIChild* frame = view->GetFrame();
    return frame ? frame->GetWindowId() : view->GetWindowId();
}

// A frame record's placement as the frame would take it, judged before it is applied: theme
// files are outside input, and their checksum is no more than a sum anyone can redo.
static_assert(ThemeFile::kMinFrameData == sizeof(FramePlacement) + 1);
// The bytes are copied into a local placement because record data has no guaranteed alignment.
// Parse has already made sure that a frame record holds at least 61 bytes, so the copy stays
// inside the data.
bool FrameRecordInBounds(const ThemeFile::Record& record) {
    FramePlacement p;
    std::memcpy(&p, record.data.constData(), sizeof p);
    const QSize screen = gApp.ScreenSize();
    if (IsSavedPlacementInBounds(p, gApp.m_fThemeXFactor, gApp.m_fThemeYFactor, screen.width(),
                                 screen.height()))
        return true;
    qWarning("theme: the frame record of window %d is out of bounds and was not applied",
             int(record.frameKey));
    return false;
}

// The result is the frame key in 4 bytes, the data length in 2, then the data, all numbers
// little-endian. A record with 100 bytes of data gives 106 bytes, with the 100 stored at offset 4.
QByteArray HandedOutRecord(const ThemeFile::Record& record) {
    QByteArray out(6, '\0');
    qToLittleEndian(record.frameKey, out.data());
    qToLittleEndian(static_cast<std::int16_t>(record.data.size()), out.data() + 4);
    return out + record.data;
}

} // namespace

CThemeHandler::CThemeHandler() {
    std::copy(std::begin(kThemeHandlerKinds), std::end(kThemeHandlerKinds), m_WindowKinds.begin());
}

// --- folders and names ---

QString CThemeHandler::GetThemeFolder() const {
    return gHandler.GetPath(Appearance::DataMarket(), DataPaths::kThemeFolder);
}

// This folder follows the current user and market, whereas GetMarketThemeFolder follows the
// session of the market it is given. For user 7 it ends in "\User7CM" in kMarketCM and in
// "\User7CD" in any other market.
QString CThemeHandler::GetUserFolder() const {
    return GetThemeFolder() + kUserFolderPrefix + QString::number(gApp.m_nCurrentUserId) +
           (gApp.m_nCurrentMarket != kMarketCM ? QStringLiteral("CD") : QStringLiteral("CM"));
}

QString CThemeHandler::GetMarketThemeFolder(int market) const {
    return GetThemeFolder() + kUserFolderPrefix +
           QString::number(gApp.m_Sessions[market].m_nUserId) + CAppData::GetMarketName(market);
}

// User 7 in market 1 gets "Theme_7_1.thm", or "Theme_7_1-Temporary.thm" for the temporary file.
// The deletion of temporary themes recognises them by that ending alone.
QString CThemeHandler::GetThemeFileName(int market, bool temporary) const {
    return kFilePrefix + QString::number(gApp.m_Sessions[market].m_nUserId) + QLatin1Char('_') +
           QString::number(market) + (temporary ? kTemporaryMark : QString(kThemeHandlerExtension));
}

// --- the arrangement ---

CMDIChildView* CThemeHandler::ThemeView(int kind, int index) const {
    // The flag is read from slot 0 and speaks for the whole kind. Saving and resetting to defaults
    // both go through this test, so an unthemed kind is left out of both.
    if (gApp.m_WindowKinds.Slot(kind, 0).bThemed != 1) return nullptr;
    return CMDIChildView::InSlot(kind, index);
}

// Frames are keyed by the id that frame records store, so LoadTheme can look up the frame a record
// belongs to. A frame whose id is -1 cannot be told apart by it and is left out.
CThemeHandler::FrameMap CThemeHandler::BuildFrameMap() const {
    FrameMap frames;
    for (int k = 0; k < kThemeKindCount; ++k)
        for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(m_WindowKinds[k]); ++i)
            if (CMDIChildView* view = ThemeView(m_WindowKinds[k], i))
                if (CMDIChild* frame = view->GetFrame(); frame && frame->GetWindowId() != -1)
                    frames.emplace(frame->GetWindowId(), frame);
    return frames;
}

// A market watch is stored under its pane id, as its slot may differ at the next load: pane 12 in
// slot 2 is written as 12, while a window of another kind in slot 2 is written as 2. One state too
// long for a record ends the whole save.
bool CThemeHandler::AppendWindowRecords(QByteArray& body) {
    for (int k = 0; k < kThemeKindCount; ++k) {
        const int kind = m_WindowKinds[k];
        for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i) {
            CMDIChildView* view = ThemeView(kind, i);
            if (!view) continue;
            const auto number =
                static_cast<std::int16_t>(kind == kWndMarketWatch ? view->GetPaneId() : i);
            if (!ThemeFile::AppendRecord(body, {static_cast<std::int16_t>(kind), number,
                                                FrameKeyOf(view), view->GetThemeState()}))
                return false;
        }
    }
    return true;
}

bool CThemeHandler::AppendClosedMarketWatches(QByteArray& body) {
    std::vector<std::uint32_t> ids;
    if (gHandlerShell.GetFreeMarketWatchIds(ids) == 0) return true;
    // The records of closed market watches come from the current theme when there is one,
    // else from the state of the first market watch.
    QString path;
    int flag = 0;
    const bool found = FindThemeByName(gApp.m_strThemeName, path, flag) != 0;
    ThemeFile::Theme current;
    const bool read = found && ReadTheme(path, current, true) == ReadResult::Read;
    CMDIChildView* first = CMDIChildView::InSlot(kWndMarketWatch, 0);
    for (const std::uint32_t id : ids) {
        ThemeFile::Record record{kWndMarketWatch, static_cast<std::int16_t>(id), 0, {}};
        if (found) {
            // The sign of a stored number is ignored, so id 5 matches 5 and -5. When the current
            // theme was found but could not be read, or has no record for an id, that id gets none
            // in the new file either.
            const auto it =
                std::find_if(current.records.begin(), current.records.end(), [id](const auto& r) {
                    return r.kind == kWndMarketWatch && std::abs(int(r.number)) == int(id);
                });
            if (!read || it == current.records.end()) continue;
            record.frameKey = it->frameKey;
            record.data = it->data;
        } else {
            if (!first) continue;
            record.frameKey = FrameKeyOf(first);
            record.data = first->GetThemeState();
        }
        if (!ThemeFile::AppendRecord(body, record)) return false;
    }
    return true;
}

// Returns 1 when the file was written or, with kThemeCompare, when the arrangement matches
// `compare`. With kThemeWriteChanged an unchanged arrangement gives 0, just as a failure does. The
// folder and the registry value are dealt with before the mode is looked at, so a comparison
// touches them too.
int CThemeHandler::WriteThemeFile(const QString& name, const QString& path, int listFlag,
                                  std::uint32_t& checksum, int mode, std::uint32_t compare) {
    if (const QString folder = FolderOf(path);
        !folder.isEmpty() && !Created(zfs::CreateFolder(folder)))
        return 0;
    // Under the user key of the currency-derivatives session's copy of its user id.
    CRegistryKey key;
    if (key.Open(zreg::HKEY_CURRENT_USER,
                 gHandler.GetUserKeyPath(
                     kMarketCD, DataPaths::UserKeyName(gApp.m_Sessions[kMarketCD].m_nUserIdCopy)),
                 QString(), true))
        key.WriteString(kThemeHandlerPreviousView, QString::number(gApp.m_nStandardView));
    // Frames come first because LoadTheme applies records in file order: each frame is placed
    // before its views get their state. A frame whose layout cannot be captured is left out
    // without ending the save.
    QByteArray body;
    for (const auto& [id, frame] : BuildFrameMap())
        if (frame && frame->CaptureLayout())
            if (!ThemeFile::AppendRecord(body, {ThemeFile::kFrameRecord, ThemeFile::kFrameRecord,
                                                id, frame->LayoutRecord()}))
                return 0;
    if (!AppendWindowRecords(body) || !AppendClosedMarketWatches(body)) return 0;
    // Handed to the caller before anything is written, so it is set even if the write then fails.
    checksum = ThemeFile::Checksum(0, body);
    if (mode == kThemeCompare) return checksum == compare ? 1 : 0;
    if (mode == kThemeWriteChanged && checksum == compare) return 0;
    // Latin-1 takes one byte for each character, and LoadTheme and ListThemes decode the name the
    // same way. The limit is that of the header's 16-bit length.
    const QByteArray stored = name.toLatin1();
    if (stored.size() > ThemeFile::kMaxRecordData) return 0;
    const QByteArray file = ThemeFile::Compose(stored, static_cast<std::int16_t>(listFlag), body);
    return zfs::WriteWholeFile(path, file) == zfs::ERROR_SUCCESS ? 1 : 0;
}

// A null pointer in place of a record asks a frame or view for its defaults. Frames go before
// views, as in a theme file.
int CThemeHandler::ApplyDefaults(const FrameMap& frames) {
    for (const auto& [id, frame] : frames)
        if (frame) frame->ApplyLayout(nullptr);
    for (int k = 0; k < kThemeKindCount; ++k)
        for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(m_WindowKinds[k]); ++i)
            if (CMDIChildView* view = ThemeView(m_WindowKinds[k], i))
                view->ApplyThemeState(nullptr);
    return 1;
}

// With `apply` set and both filters -1 the whole theme is applied; a kind and number narrow it to
// one window. With `apply` 0 nothing is applied, and the stored record of a window that is not
// open can be fetched instead. Only a refused file gives 0, so 1 does not mean that a record
// matched.
int CThemeHandler::LoadTheme(const QString& path, int apply, int kindFilter, int numberFilter,
                             QByteArray* record, int setCurrent) {
    const FrameMap frames = BuildFrameMap();
    ThemeFile::Theme theme;
    switch (ReadTheme(path, theme, false)) {
    case ReadResult::Missing:
        // This path leaves the theme name and checksum in gApp alone, even with `setCurrent`;
        // LoadStartupTheme sets them itself afterwards.
        return ApplyDefaults(frames);
    case ReadResult::Refused:
        return 0;
    case ReadResult::Read:
        break;
    }
    // Reached only once the file has been accepted, so a refused theme leaves the stacking list as
    // it was. A load for a single window keeps it as well.
    if (kindFilter == -1 && numberFilter == -1) gHandlerShell.ClearFrameStackingList();
    for (const ThemeFile::Record& r : theme.records) {
        if (r.IsFrame()) {
            if (!apply || kindFilter != -1) continue;
            // A frame that is not open now, or whose placement is out of bounds, is passed over
            // alone; the rest of the theme still applies.
            if (const auto it = frames.find(r.frameKey);
                it != frames.end() && it->second && FrameRecordInBounds(r))
                it->second->ApplyLayout(&r.data);
            continue;
        }
        // The kind comes from the file and is used as an index below. A record with kind -1 but a
        // number other than -1 is no frame record and is dropped here.
        if (r.kind < 0 || r.kind >= kNumWindowKinds) continue;
        const int number = std::abs(int(r.number));
        // For a market watch the stored number is a pane id and has to be turned into today's
        // slot. For other kinds it is the slot itself, sign included, so a negative one finds no
        // view.
        const int instance =
            r.kind == kWndMarketWatch ? gHandlerShell.FindMarketWatchIndex(number) : r.number;
        if (instance >= gApp.m_WindowKinds.MaxInstances(r.kind)) continue;
        if (CMDIChildView* view =
                instance >= 0 ? CMDIChildView::InSlot(r.kind, instance) : nullptr) {
            // A full load passes over kWndMain; its record is applied only when the filters name
            // it.
            const bool wanted = r.kind == kindFilter && number == numberFilter;
            if (!apply || !((kindFilter == -1 && r.kind != kWndMain) || wanted)) continue;
            view->ApplyThemeState(&r.data);
            if (wanted && numberFilter != -1) return 1;
        } else if (!apply && r.kind == kindFilter && number == std::abs(numberFilter)) {
            // Only a record whose window is not open gets here. `record` may be null when the
            // caller just wants the search.
            if (record) *record = HandedOutRecord(r);
            return 1;
        }
    }
    // The checksum kept here is the one SaveCurrentTheme later passes as `compare`, to tell an
    // untouched arrangement from a changed one.
    if (setCurrent) {
        gApp.m_strThemeName = QString::fromLatin1(theme.name);
        gApp.m_nThemeChecksum = theme.header.checksum;
    }
    return 1;
}

// --- lists ---

int CThemeHandler::ListThemes(int mode, QStringList& names, QStringList& paths,
                              std::vector<int>& flags) {
    QStringList folders;
    switch (mode) {
    case kListThemeFolder:
        folders = {GetThemeFolder()};
        break;
    case kListUserFolder:
        folders = {GetUserFolder()};
        break;
    case kListBothFolders:
    case kListFindByName:
        folders = {GetThemeFolder(), GetUserFolder()};
        break;
    default:
        return 0;
    }
    // When finding by name, the first entry is the name sought. An empty list is accepted, and the
    // test in the loop then matches no file.
    const QString wanted = names.value(0);
    // A search by name keeps `flags` and appends to it, so the caller must pass it empty to find
    // the result in front, as FindThemeByName does.
    if (mode != kListFindByName) {
        names.clear();
        flags.clear();
    }
    paths.clear();
    int found = 0;
    for (const QString& folder : folders) {
        for (const QString& file : zfs::ListFolder(folder + kPattern)) {
            const QString path = folder + QLatin1Char('\\') + file;
            ThemeFile::Header header;
            QByteArray stored;
            if (!ReadThemeHeader(path, header, stored)) continue;
            const QString name = QString::fromLatin1(stored);
            // The list flag is not tested here, so the user's own unlisted copies are found too.
            // The theme folder is searched first, so a theme there hides one of the same name in
            // the user's folder.
            if (mode == kListFindByName) {
                if (names.isEmpty() || name != wanted) continue;
                paths << path;
                flags.push_back(header.listFlag);
                return 1;
            }
            if (header.listFlag == 0) continue;
            paths << path;
            names << name;
            flags.push_back(header.listFlag);
            ++found;
        }
    }
    return found;
}

// On 0, `path` and `listFlag` keep their former values, so callers must look at the return before
// they use either.
int CThemeHandler::FindThemeByName(const QString& name, QString& path, int& listFlag) {
    QStringList names{name};
    QStringList paths;
    std::vector<int> flags;
    if (ListThemes(kListFindByName, names, paths, flags) == 0) return 0;
    path = paths.first();
    listFlag = flags.front();
    return 1;
}

// --- logon and logoff ---

void CThemeHandler::LoadStartupTheme() {
    const int market = gApp.m_nCurrentMarket;
    CAppSettings settings;
    QString path;
    int flag = 0;
    const QString preferred = settings.ReadDefaultTheme(market);
    const bool havePreferred = !preferred.isEmpty() && FindThemeByName(preferred, path, flag);
    if (havePreferred && LoadTheme(path, 1, -1, -1, nullptr, 1)) return;
    // The user's theme is missing or was refused: the standard theme serves. A refused user
    // theme stays the user's choice, for the file may be mended.
    if (FindThemeByName(kStandardTheme, path, flag)) {
        if (LoadTheme(path, 1, -1, -1, nullptr, 1)) {
            if (!havePreferred) settings.WriteDefaultTheme(kStandardTheme, market);
            return;
        }
        // Refused as well: the default arrangement, under the standard theme's name, whose
        // file is left as it is.
        LoadTheme(QString(), 1, -1, -1, nullptr, 0);
        gApp.m_strThemeName = kStandardTheme;
        // With 0 here, a later save takes the arrangement as changed unless its body happens to
        // sum to 0.
        gApp.m_nThemeChecksum = 0;
        return;
    }
    // The defaults have to be in place before the write, because WriteThemeFile records the
    // windows as they stand. The file gets list flag 1 and so shows up in theme lists.
    LoadTheme(QString(), 1, -1, -1, nullptr, 0);
    std::uint32_t checksum = 0;
    WriteThemeFile(kStandardTheme,
                   GetThemeFolder() + QLatin1Char('\\') + kStandardTheme + kThemeHandlerExtension,
                   1, checksum, kThemeWrite, 0);
    gApp.m_strThemeName = kStandardTheme;
    gApp.m_nThemeChecksum = checksum;
    settings.WriteDefaultTheme(kStandardTheme, market);
}

void CThemeHandler::SaveCurrentTheme(int reason, int market) {
    // `market` indexes the sessions when folder and file names are built, so it is checked first.
    if (market < 0 || market >= kNumMarkets) return;
    CAppSettings settings;
    const QString current = gApp.m_strThemeName;
    QString found;
    int flag = 0;
    const bool exists = FindThemeByName(current, found, flag) != 0;
    std::uint32_t checksum = 0;
    switch (reason) {
    case 1:
    case 6: {
        if (exists) {
            // A listed theme is kept as it is: the changes go to the user's own copy.
            const QString target =
                flag != 0 ? GetUserFolder() + QLatin1Char('\\') + GetThemeFileName(market, false)
                          : found;
            const QString name = flag != 0 ? current + kThemeHandlerModified : current;
            // Suppose listed "Blue" was changed: "Blue (Modified)" goes to the user's folder with
            // flag 0 and becomes the default. When that copy is the current theme, it is
            // overwritten under its own name. If nothing changed, the call gives 0 and the default
            // theme stays.
            if (WriteThemeFile(name, target, 0, checksum, kThemeWriteChanged,
                               gApp.m_nThemeChecksum))
                settings.WriteDefaultTheme(name, market);
        }
        // The temporary file is written even when nothing changed, and its name becomes the
        // current one. Flag 0 keeps it out of lists, but a search by name still finds it.
        if (reason == 1) {
            const QString name = WithModified(current);
            WriteThemeFile(name,
                           GetThemeFolder() + QLatin1Char('\\') + GetThemeFileName(market, true), 0,
                           checksum, kThemeWrite, 0);
            gApp.m_strThemeName = name;
        }
        break;
    }
    case 2:
    case 4: {
        const QString folder = GetMarketThemeFolder(market);
        // The copy below goes straight into this folder, so it must exist first; without it
        // nothing is saved and the default theme stays.
        if (!Created(zfs::CreateFolder(folder))) return;
        const QString target = folder + QLatin1Char('\\') + GetThemeFileName(market, false);
        if (exists && flag == 0) {
            // The user's own copy: carried over as it is (nothing to do when it is the target).
            const bool same = zfs::NativePath(found) == zfs::NativePath(target);
            if (!same && zfs::CopyFile(found, target, false) != zfs::ERROR_SUCCESS) {
                Appearance::ShowError(kCouldNotSave);
                break;
            }
            settings.WriteDefaultTheme(current, market);
        } else {
            // A listed theme, or one whose file is gone (a temporary theme deleted since): the
            // arrangement is written as the user's modified copy.
            const QString name = exists ? current + kThemeHandlerModified : WithModified(current);
            if (WriteThemeFile(name, target, 0, checksum, kThemeWrite, 0))
                settings.WriteDefaultTheme(name, market);
        }
        break;
    }
    default: // 3 and 5 keep the arrangement unsaved
        break;
    }
    // The current theme is shared by all markets, so its temporary file is removed only while a
    // single market is logged on; with two it stays for the other.
    if (gApp.GetLoggedOnMarketCount() != 1) return;
    QString currentPath;
    if (FindThemeByName(gApp.m_strThemeName, currentPath, flag) &&
        currentPath.contains(kTemporaryMark) && zfs::DeleteFile(currentPath) != zfs::ERROR_SUCCESS)
        Appearance::ShowError(kCouldNotDelete);
}

// Searches market watch slots from the highest down and takes the first pane id that is not
// negative: with slots 0 and 3 open, that of slot 3. The theme's name and checksum in gApp stay as
// they are.
int CThemeHandler::ReapplyTheme(int kind) {
    QString path;
    int flag = 0;
    if (!FindThemeByName(gApp.m_strThemeName, path, flag)) return 0;
    int number = -1;
    for (int i = gApp.m_WindowKinds.MaxInstances(kWndMarketWatch) - 1; i >= 0 && number < 0; --i)
        if (const CMDIChildView* view = CMDIChildView::InSlot(kWndMarketWatch, i))
            number = view->GetPaneId();
    return LoadTheme(path, 1, kind, number, nullptr, 0);
}

// Only the theme folder is searched, as SaveCurrentTheme writes temporary files nowhere else. The
// first failure ends the run with 0, and the files after it remain.
int CThemeHandler::DeleteTemporaryThemes() {
    const QString folder = GetThemeFolder();
    for (const QString& file : zfs::ListFolder(folder + kPattern)) {
        if (!file.contains(kTemporaryMark)) continue;
        if (const int rc = zfs::DeleteFile(folder + QLatin1Char('\\') + file);
            rc != zfs::ERROR_SUCCESS) {
            Appearance::ShowError(QString(kCouldNotDeleteCode).arg(rc));
            return 0;
        }
    }
    return 1;
}

void CThemeHandler::CloseNonThemeWindows() {
    for (int k = kThemeKindCount; k < kThemeKindCount + kClosedKindCount; ++k)
        gHandlerShell.CloseWindowsOfKind(m_WindowKinds[k]);
}
