/*
 * Carries window colours between open windows and scheme files, in which a record is a tag of kind
 * and instance followed by that kind's block of colours. Reading goes from Apply through ParseFile
 * to ApplyRecords, which writes the blocks straight into the windows; OnMissingFile steps in when
 * there is no usable file. Saving goes the other way: CaptureFromWindows copies the windows into
 * m_Blocks, and Save writes what BuildFile makes of them. RefreshWindowList has to run before a
 * capture or WriteToWindows, because both loop only up to the highest kind it found.
 */
#include "shell/ColorScheme.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/MessageQueue.h"
#include "resources/StringTable.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/AppearanceFiles.h"
#include "shell/ColourKinds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"

#include <QtEndian>

#include <cstdlib>

namespace {

constexpr QLatin1StringView kExtension(".ncf");
constexpr QLatin1StringView kDefaultScheme("ZovaCD");
constexpr QLatin1StringView kWriteFailed(" FileOpen for writing not successful!!");
constexpr QLatin1StringView kDamaged(
    "The colour scheme file %1 is damaged and was not applied; the colours stay as they are.");
// Two little-endian 32-bit integers: the kind, then the instance, which for a market watch is its
// id.
constexpr int kTagBytes = 8;
constexpr win::COLORREF kIndicatorOnMissingScheme = win::RGB(0, 255, 0);

int Instances(int kind) {
    return gApp.m_WindowKinds.MaxInstances(kind);
}

// The handle of an instance's window while it is open, else 0.
win::HWND OpenWindow(int kind, int instance) {
    // Both tests are needed: a filled slot may still hold the handle of a window that is gone.
    // Callers take 0 to mean closed.
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kind, instance);
    return slot.pWnd && win::IsWindow(slot.hWnd) ? slot.hWnd : 0;
}

bool ColorSchemeListed(int kind, int instance) {
    return gApp.m_WindowKinds.Slot(kind, instance).bThemed == 1;
}

// Posted, so the window handles it after the running loop has finished; places that need the
// change handled at once use SendMessage instead.
void TellChanged(win::HWND hwnd) {
    win::PostMessage(hwnd, Msg::ColoursChanged, 0, 0);
}

// Does no bounds check of its own: the offset must come from ParseFile, which has made sure the
// whole block lies inside the bytes. Three colours at offset 8 take bytes 8 to 19.
CColourBlock::Colours BlockAt(const QByteArray& bytes, qsizetype offset, int colours) {
    CColourBlock::Colours block(static_cast<std::size_t>(colours));
    for (int i = 0; i < colours; ++i)
        block[static_cast<std::size_t>(i)] =
            qFromLittleEndian<std::uint32_t>(bytes.constData() + offset + 4 * i);
    return block;
}

// The byte order is fixed here, as it is in the reading code, so the file does not depend on the
// machine.
void AppendLE32(QByteArray& out, std::uint32_t value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

QString ColorSchemeColourFolder() {
    return gHandler.GetPath(Appearance::DataMarket(), DataPaths::kColourFolder);
}

} // namespace

// Sizes the blocks but fills them with zeros; real colours arrive with CaptureFromWindows. An
// entry of 12 bytes gives blocks of three colours.
CColorScheme::CColorScheme() {
    RefreshWindowList();
    for (int kind = 0; kind < kNumWindowKinds; ++kind) {
        const ColourKinds::KindColours* entry = ColourKinds::Find(kind);
        if (!entry || entry->bytes == 0) continue;
        int blocks = entry->blocks;
        // The table's block count is not used for market watches; one block is made for each that
        // is open and listed. With slots 0 and 2 open that is two blocks, and Block() adds the
        // third once index 2 is asked for.
        if (kind == kWndMarketWatch) {
            blocks = 0;
            for (int i = 0; i < Instances(kind); ++i)
                if (OpenWindow(kind, i) && ColorSchemeListed(kind, i)) ++blocks;
        }
        m_Blocks[kind].assign(static_cast<std::size_t>(blocks),
                              CColourBlock::Colours(static_cast<std::size_t>(entry->bytes / 4), 0));
    }
}

QString CColorScheme::FilePath() const {
    // Folder and name must both be set before this is called, as Apply and Save do; the name
    // carries no extension.
    return m_strFolder + QLatin1Char('\\') + m_strName + kExtension;
}

// Grows the list on demand with zeroed blocks, so a reference obtained earlier for the same kind
// may dangle after a later call. The instance must not be negative. For market watches the growth
// also matters to BuildFile, which walks all the blocks there are.
CColourBlock::Colours& CColorScheme::Block(int kind, int instance) {
    auto& blocks = m_Blocks[kind];
    if (blocks.size() <= static_cast<std::size_t>(instance))
        blocks.resize(static_cast<std::size_t>(instance) + 1,
                      CColourBlock::Colours(std::size_t(ColourKinds::BlockColours(kind)), 0));
    return blocks[static_cast<std::size_t>(instance)];
}

// --- window lists ---

void CColorScheme::RefreshWindowList() {
    // The first pass looks at instance 0 of each kind only. If kinds 2 and 5 qualify, the highest
    // kind is 5, two are counted and m_KindWindows gets six entries. If none does, the list is
    // empty, which is why code that indexes it by a fixed kind checks its size first.
    m_nHighestKind = -1;
    m_nListedKinds = 0;
    for (int kind = 0; kind < kNumWindowKinds; ++kind) {
        if (OpenWindow(kind, 0) && ColorSchemeListed(kind, 0)) {
            m_nHighestKind = kind;
            ++m_nListedKinds;
        }
    }
    m_KindWindows.assign(static_cast<std::size_t>(m_nHighestKind + 1), KindWindowList{});
    // Has to come after the list is sized, since it fills the entries present, and before
    // BuildCaptions, which loads its strings by these ids.
    SetCaptionIds();
    for (int kind = 0; kind <= m_nHighestKind; ++kind) {
        // A kind without a view in slot 0 lists no instances at all, even if later slots are in
        // use. The main window is let through without being listed.
        if (!CMDIChildView::InSlot(kind, 0) || (kind != kWndMain && !ColorSchemeListed(kind, 0)))
            continue;
        for (int i = 0; i < Instances(kind); ++i) {
            const CMDIChildView* view = CMDIChildView::InSlot(kind, i);
            const CMDIChild* frame = view ? view->GetFrame() : nullptr;
            // A view that is not visible itself still counts while its frame shows tabs.
            if (view && (view->isVisible() || (frame && frame->AreTabsVisible())))
                m_KindWindows[static_cast<std::size_t>(kind)].instances.push_back(i);
        }
    }
    BuildCaptions();
}

void CColorScheme::SetCaptionIds() {
    for (std::size_t kind = 0; kind < m_KindWindows.size(); ++kind) {
        const ColourKinds::KindColours* entry = ColourKinds::Find(static_cast<int>(kind));
        m_KindWindows[kind].captionId = entry ? entry->captionId : 0;
    }
}

// Returns 1 only when the title can be shown. On 0 the title may be unchanged from the last call
// or blank, so the caller must not use it.
int CColorScheme::GetInstanceTitle(int kind, int instance, QString& title) const {
    if (kind == kWndMain) return 0;
    const CMDIChildView* view = CMDIChildView::InSlot(kind, instance);
    if (!view) return 0;
    const CMDIChild* frame = view->GetFrame();
    if (frame && frame->AreTabsVisible())
        title = view->GetCaption();
    else
        title = frame ? frame->windowTitle() : view->windowTitle();
    return !title.isEmpty() && title != QLatin1String(" ") ? 1 : 0;
}

void CColorScheme::BuildCaptions() {
    for (int kind = 0; kind <= m_nHighestKind; ++kind) {
        // These two kinds get a caption even when slot 0 holds no view, provided their window is
        // open.
        const bool drawnApart = kind == kWndIndexGraph || kind == 60;
        if (!OpenWindow(kind, 0) || (!CMDIChildView::InSlot(kind, 0) && !drawnApart) ||
            (kind != kWndMain && !ColorSchemeListed(kind, 0)))
            continue;
        KindWindowList& list = m_KindWindows[static_cast<std::size_t>(kind)];
        const QString caption = StringTable::LoadString(list.captionId);
        list.captions = QStringList(Instances(kind), QString());
        const auto listed = static_cast<int>(list.instances.size());
        QString title;
        // An open kind with no listed instance still gets its plain caption in the first entry;
        // the other entries stay empty.
        if (listed == 0) {
            list.captions[0] = caption;
        } else if (listed == 1) {
            list.captions[0] =
                GetInstanceTitle(kind, list.instances[0], title) ? title + caption : caption;
        } else {
            for (int i = 0; i < listed && i < list.captions.size(); ++i)
                list.captions[i] = GetInstanceTitle(kind, i, title)
                                       ? title + caption
                                       : caption + QStringLiteral("- %1").arg(i + 1);
        }
    }
}

// --- blocks between the scheme and the windows ---

int CColorScheme::CaptureFromWindows() {
    // A window that is closed or cannot be read leaves its block as it was. The two kinds skipped
    // here are skipped in WriteToWindows as well, and Apply does not write to them either.
    for (int kind = 0; kind <= m_nHighestKind; ++kind) {
        const int colours = ColourKinds::BlockColours(kind);
        if (colours == 0 || kind == kWndMBO || kind == kWndAucInquiry) continue;
        for (int i = 0; i < Instances(kind); ++i) {
            CColourBlock::Colours block;
            if (const win::HWND hwnd = OpenWindow(kind, i);
                hwnd && CColourBlock::Read(hwnd, colours, block))
                Block(kind, i) = std::move(block);
        }
    }
    return 1;
}

int CColorScheme::WriteToWindows() {
    // Writes to open windows whether or not they were changed. A block that was not filled
    // beforehand holds zeros and would turn its window black, so a capture must come first.
    for (int kind = 0; kind <= m_nHighestKind; ++kind) {
        if (ColourKinds::BlockColours(kind) == 0 || kind == kWndMBO || kind == kWndAucInquiry)
            continue;
        for (int i = 0; i < Instances(kind); ++i)
            if (const win::HWND hwnd = OpenWindow(kind, i))
                CColourBlock::Write(hwnd, Block(kind, i));
    }
    // Only windows recorded as changed are told to repaint, and only after all the blocks are
    // written. The records are then cleared, so the next call starts with none.
    for (int kind = 0; kind < kNumWindowKinds; ++kind) {
        ChangedWindowList& changed = m_ChangedWindows[static_cast<std::size_t>(kind)];
        // The second limit keeps the index inside the array even if the count has run past it.
        for (int j = 0; j < changed.count && j < kMaxChangedWindows; ++j)
            if (const win::HWND hwnd = OpenWindow(kind, changed.instances[std::size_t(j)]))
                TellChanged(hwnd);
        changed = ChangedWindowList{};
    }
    m_bModified = false;
    return 1;
}

// --- reading a scheme ---

bool CColorScheme::ParseFile(const QByteArray& bytes, std::vector<Record>& records) {
    // Checks the whole file before a window is touched, so a damaged file changes nothing. For a
    // kind of three colours a record takes 8 + 12 = 20 bytes: the stored offset is 8 and the next
    // tag starts at 20. A tag or block cut short fails the parse; an empty file passes with no
    // records.
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    while (pos < size) {
        if (size - pos < kTagBytes) return false;
        const auto kind = qFromLittleEndian<std::int32_t>(bytes.constData() + pos);
        const auto instance = qFromLittleEndian<std::int32_t>(bytes.constData() + pos + 4);
        pos += kTagBytes;
        // A tag out of range is passed over by itself: the next eight bytes are the next tag.
        if (kind < 0 || kind >= kNumWindowKinds) continue;
        // Market watches are exempt because their tag holds an id, which may well exceed the
        // number of window slots.
        if (kind != kWndMarketWatch && instance >= MaxWindowInstances(kind)) continue;
        const qsizetype blockBytes = 4 * ColourKinds::BlockColours(kind);
        if (blockBytes == 0) continue;
        if (size - pos < blockBytes) return false;
        records.push_back({kind, instance, pos});
        pos += blockBytes;
    }
    return true;
}

int CColorScheme::Apply(int kindFilter, int marketWatchId) {
    // A kindFilter of -1 reads for all kinds; marketWatchId counts only when the filter is the
    // market watch kind. The counts start at zero for each read because Propagate picks its source
    // window by them.
    m_nApplied.fill(0);
    if (!m_bNameFixed) m_strName = gApp.m_strColorScheme;
    m_strFolder = ColorSchemeColourFolder();
    // A name that would lead out of the colour folder names no scheme of it.
    if (!Appearance::IsPlainFileName(m_strName)) return OnMissingFile(kindFilter, marketWatchId);
    QByteArray bytes;
    const int rc = zfs::ReadWholeFile(FilePath(), kMaxFileBytes, &bytes);
    std::vector<Record> records;
    // Must be tested before the general failure check below, which treats the scheme as missing
    // and may switch the user to the default scheme. A file that exists but is bad must not cause
    // that.
    if (rc == zfs::ERROR_FILE_TOO_LARGE || rc == zfs::ERROR_READ_FAULT ||
        (rc == zfs::ERROR_SUCCESS && !ParseFile(bytes, records))) {
        Appearance::ShowError(QString(kDamaged).arg(FilePath()));
        return 0;
    }
    if (rc != zfs::ERROR_SUCCESS) return OnMissingFile(kindFilter, marketWatchId);
    // An empty file changes no window and does not fall back to the default scheme, but it sets
    // the flag that makes BuildFile add market watch records.
    if (bytes.isEmpty()) {
        m_bFileMissing = true;
        return 1;
    }
    if (!ApplyRecords(bytes, records, kindFilter, marketWatchId)) Propagate(kindFilter);
    return 1;
}

// Goes through the records in file order, so a later record for the same window wins. Returns true
// once a filtered read has served its one window, which makes Apply skip Propagate; an unfiltered
// read runs to the end and returns false.
bool CColorScheme::ApplyRecords(const QByteArray& bytes, const std::vector<Record>& records,
                                int kindFilter, int marketWatchId) {
    for (const Record& record : records) {
        const int kind = record.kind;
        const CColourBlock::Colours block =
            BlockAt(bytes, record.offset, ColourKinds::BlockColours(kind));
        if (kind == kWndMarketWatch) {
            bool stop = false;
            ApplyToMarketWatch(block, record.instance, kindFilter, marketWatchId, stop);
            if (stop) return true;
            continue;
        }
        // The main window is looked up in slot 0 whatever instance its tag names.
        const win::HWND hwnd = OpenWindow(kind, kind == kWndMain ? 0 : record.instance);
        if (!hwnd && kind != kWndMain && kind != kWndLogon) {
            // The window is closed: kinds that keep initial records take the block into the
            // record of their first instance; the others pass it over.
            if (ColourKinds::HasInitialRecords(kind))
                gApp.m_InitialColourRecords.Set(kind, 0, block);
            continue;
        }
        // Comes after the closed-window case, so even a read for one kind updates the initial
        // records of closed kinds it meets before its match.
        if (kindFilter != -1 && kindFilter != kind) continue;
        if (kind == kWndMBO || kind == kWndAucInquiry) {
            // These windows keep the colours they have; they are only told to repaint.
            TellChanged(hwnd);
            continue;
        }
        // The handle is tested again because the main and logon kinds get this far without a
        // window.
        if (!hwnd || !CColourBlock::Write(hwnd, block)) continue;
        ++m_nApplied[static_cast<std::size_t>(kind)];
        TellChanged(hwnd);
        if (kindFilter >= 0) return true;
    }
    return false;
}

void CColorScheme::ApplyToMarketWatch(const CColourBlock::Colours& block, int tagId, int kindFilter,
                                      int marketWatchId, bool& stop) {
    // The tag holds the id without its sign; a value out of every id's range matches none.
    const std::int64_t id = std::abs(static_cast<std::int64_t>(tagId));
    // Tags 5 and -5 both name id 5; the value was widened to 64 bits first because the smallest
    // int has no positive counterpart. An unfiltered read serves any open market watch, a filtered
    // one just the id asked for.
    const bool asked = kindFilter == kWndMarketWatch && marketWatchId > 0 && id == marketWatchId;
    if (kindFilter != -1 && !asked) return;
    const int index =
        id <= MarketWatchRegistry::kMaxEntries ? FindMarketWatchIndex(static_cast<int>(id)) : -1;
    if (const win::HWND hwnd = index >= 0 ? OpenWindow(kWndMarketWatch, index) : 0;
        hwnd && CColourBlock::Write(hwnd, block)) {
        ++m_nApplied[kWndMarketWatch];
        TellChanged(hwnd);
        stop = asked;
    } else if (asked) {
        // Kept for the market watch that is about to open, or for the file a save writes.
        m_ClosedMarketWatchIds[m_Blocks[kWndMarketWatch].size()] = static_cast<int>(id);
        m_Blocks[kWndMarketWatch].push_back(block);
        stop = true;
    }
}

void CColorScheme::Propagate(int kindFilter) {
    for (const int kind : ColourKinds::PropagatedKinds()) {
        // A read for one kind leaves the windows of the other kinds as they are.
        if (kindFilter != -1 && kindFilter != kind) continue;
        const int source = m_nApplied[static_cast<std::size_t>(kind)];
        const win::HWND from = OpenWindow(kind, source);
        CColourBlock::Colours block;
        // If the source window is closed or unreadable, the kind's other windows keep their
        // colours.
        if (!from || !CColourBlock::Read(from, ColourKinds::BlockColours(kind), block)) continue;
        for (int i = source + 1; i < Instances(kind); ++i)
            if (const win::HWND to = OpenWindow(kind, i); to && CColourBlock::Write(to, block))
                TellChanged(to);
    }
}

int CColorScheme::OnMissingFile(int kindFilter, int marketWatchId) {
    // The flag ends the recursion: the first miss switches to the default scheme and calls Apply
    // again, and if that file is missing too, the nested call finds the flag set and drops to the
    // rebuild below.
    if (!m_bFileMissing) {
        m_bFileMissing = true;
        if (m_bNameFixed) return 1; // the caller reports the failed pick
        m_strName = gApp.m_strColorScheme = kDefaultScheme;
        if (kindFilter == -1) {
            return Apply(-1, -1);
        } else if (kindFilter == kWndLogon) {
            // A filtered read does not try the default file; the one window concerned takes
            // built-in colours, and SendMessage has it handle them before this returns.
            const ColourKinds::KindColours* logon = ColourKinds::Find(kWndLogon);
            const CColourBlock::Colours colours(logon->reset.begin(), logon->reset.end());
            if (const win::HWND hwnd = OpenWindow(kWndLogon, 0);
                hwnd && CColourBlock::Write(hwnd, colours))
                win::SendMessage(hwnd, Msg::ColoursChanged, 0, 0);
        } else if (kindFilter == kWndMarketWatch) {
            const int index = FindMarketWatchIndex(marketWatchId);
            if (const win::HWND hwnd = index >= 0 ? OpenWindow(kWndMarketWatch, index) : 0;
                hwnd && CColourBlock::Write(
                            hwnd, ColourKinds::MarketWatchDefaults(kIndicatorOnMissingScheme)))
                win::SendMessage(hwnd, Msg::ColoursChanged, 0, 0);
        }
        return 1;
    }
    // Neither the scheme asked for nor the default scheme exists: the user's own scheme is made
    // from the default colours.
    ResetWindowsToDefaults();
    SetInitialRecordDefaults();
    // The order matters from here: Save takes its file name from this setting, the refresh sets
    // the range the capture loops over, and the capture supplies the blocks that Save writes.
    gApp.m_strColorScheme = gHandler.GetColorSchemeName();
    RefreshWindowList();
    CaptureFromWindows();
    Save();
    // Cleared only after Save, because BuildFile reads the flag to decide whether to add market
    // watch records.
    m_bFileMissing = false;
    CAppSettings().WriteColorScheme(gApp.m_nCurrentMarket);
    return 1;
}

// --- writing a scheme ---

QByteArray CColorScheme::BuildFile() {
    QByteArray out;
    // Writes exactly as many colours as the kind has, padding a short block with zeros and cutting
    // a long one. ParseFile advances by the same number, so any other length would make it take
    // colours for tags.
    auto put = [&out](int kind, int instance, const CColourBlock::Colours& block) {
        AppendLE32(out, static_cast<std::uint32_t>(kind));
        AppendLE32(out, static_cast<std::uint32_t>(instance));
        const auto colours = static_cast<std::size_t>(ColourKinds::BlockColours(kind));
        for (std::size_t i = 0; i < colours; ++i)
            AppendLE32(out, i < block.size() ? block[i] : 0);
    };
    std::vector<std::uint32_t> freeIds;
    gHandlerShell.GetFreeMarketWatchIds(freeIds);
    const std::size_t listed = m_KindWindows.size() > std::size_t(kWndMarketWatch)
                                   ? m_KindWindows[kWndMarketWatch].instances.size()
                                   : 0;
    // With a market watch listed, its first block is written under each free id, so a read for one
    // of those ids finds colours. With none listed, the blocks already present get the default
    // colours instead.
    if (m_bFileMissing) {
        if (listed > 0) {
            const CColourBlock::Colours first = Block(kWndMarketWatch, 0);
            for (const std::uint32_t id : freeIds)
                put(kWndMarketWatch, static_cast<int>(id), first);
        } else {
            SetDefaultMarketWatchRecords();
        }
    }
    for (const int kind : ColourKinds::FileOrder()) {
        if (kind == kWndMarketWatch) {
            const auto& blocks = m_Blocks[kWndMarketWatch];
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                // The id comes from the open view, else from the kept ids, else from the free ids.
                // With two listed windows and four blocks, blocks 2 and 3 take free ids 0 and 1 if
                // nothing else claims them. A block left without a positive id is not written.
                int id = -1;
                if (const CMDIChildView* view = CMDIChildView::InSlot(kind, static_cast<int>(i)))
                    id = view->GetPaneId();
                else if (const auto kept = m_ClosedMarketWatchIds.find(i);
                         kept != m_ClosedMarketWatchIds.end())
                    id = kept->second; // a closed market watch's block keeps its own id
                else if (i >= listed && i - listed < freeIds.size())
                    id = static_cast<int>(freeIds[i - listed]);
                if (id > 0) put(kind, id, blocks[i]);
            }
        } else if (ColourKinds::HasInitialRecords(kind)) {
            // These kinds get a record for each instance, open or closed; a closed one is written
            // from its initial record. The kinds in the last branch are written only while open.
            for (int i = 0; i < Instances(kind); ++i)
                put(kind, i,
                    OpenWindow(kind, i) ? Block(kind, i)
                                        : gApp.m_InitialColourRecords.Get(
                                              kind, i, ColourKinds::BlockColours(kind)));
        } else {
            for (int i = 0; i < Instances(kind); ++i)
                if (OpenWindow(kind, i)) put(kind, i, Block(kind, i));
        }
    }
    return out;
}

int CColorScheme::Save() {
    m_strFolder = ColorSchemeColourFolder();
    m_strName = gApp.m_strColorScheme;
    // Checked before a path is built from the name, so that a save cannot land outside the colour
    // folder.
    if (!Appearance::IsPlainFileName(m_strName)) {
        Appearance::ShowError(kWriteFailed);
        return 0;
    }
    const QByteArray bytes = BuildFile();
    int rc = zfs::WriteWholeFile(FilePath(), bytes);
    // The folder is created only after a write has failed, and the second write decides the
    // outcome. The flag is set before the attempt, so later failures go straight to the error
    // message.
    if (rc != zfs::ERROR_SUCCESS && !s_bFolderMade) {
        s_bFolderMade = true;
        zfs::CreateFolder(m_strFolder);
        rc = zfs::WriteWholeFile(FilePath(), bytes);
    }
    if (rc != zfs::ERROR_SUCCESS) {
        Appearance::ShowError(kWriteFailed);
        return 0;
    }
    m_bModified = false;
    return 1;
}

// --- defaults ---

void CColorScheme::ResetWindowsToDefaults() {
    // The main frame's block holds its background and then its client area's.
    if (const win::HWND main = OpenWindow(kWndMain, 0)) {
        // If the window does not take two colours, the background alone is tried.
        if (!CColourBlock::Write(main, {0, 0})) CColourBlock::Write(main, {0});
        TellChanged(main);
    }
    for (const int kind : ColourKinds::ResetOrder()) {
        // Find's result is used without a null check, so a kind in ResetOrder must have a table
        // entry.
        const CColourBlock::Colours reset = ColourKinds::Resolve(ColourKinds::Find(kind)->reset);
        for (int i = 0; i < Instances(kind); ++i) {
            const win::HWND hwnd = OpenWindow(kind, i);
            if (!hwnd || !CColourBlock::Write(hwnd, reset)) continue;
            // The index window handles the change before the loop moves on; the other kinds get it
            // from the queue.
            if (kind == kWndIndex)
                win::SendMessage(hwnd, Msg::ColoursChanged, 0, 0);
            else
                TellChanged(hwnd);
        }
    }
}

void CColorScheme::SetInitialRecordDefaults() {
    for (int kind = 0; kind < kNumWindowKinds; ++kind) {
        if (!ColourKinds::HasInitialRecords(kind)) continue;
        const CColourBlock::Colours initial =
            ColourKinds::Resolve(ColourKinds::Find(kind)->initial);
        // Sets the record of each instance, whereas reading a scheme updates only the first.
        for (int i = 0; i < Instances(kind); ++i)
            gApp.m_InitialColourRecords.Set(kind, i, initial);
    }
}

void CColorScheme::SetDefaultMarketWatchRecords() {
    const CColourBlock::Colours defaults =
        ColourKinds::MarketWatchDefaults(ColourKinds::kSysHighlight);
    auto& blocks = m_Blocks[kWndMarketWatch];
    // Overwrites blocks that exist and adds none; copying the shorter of the two lengths keeps
    // each block's size as it was.
    for (std::size_t i = 0; i < blocks.size() && i < MarketWatchRegistry::kMaxEntries; ++i)
        std::copy_n(defaults.begin(), std::min(defaults.size(), blocks[i].size()),
                    blocks[i].begin());
}

// --- market watches ---

int CColorScheme::FindMarketWatchIndex(int marketWatchId) const {
    // Turns an id into a slot index; callers must check for -1 before using the result as a slot.
    for (int i = 0; i < Instances(kWndMarketWatch); ++i)
        if (const CMDIChildView* view = CMDIChildView::InSlot(kWndMarketWatch, i);
            view && ColorSchemeListed(kWndMarketWatch, i) && view->GetPaneId() == marketWatchId)
            return i;
    return -1;
}

void CColorScheme::KeepOpenMarketWatchBlocks() {
    const std::size_t listed = m_KindWindows.size() > std::size_t(kWndMarketWatch)
                                   ? m_KindWindows[kWndMarketWatch].instances.size()
                                   : 0;
    // Blocks past the listed windows are dropped along with the kept ids, which are keyed by block
    // index: a key left behind would later hand its id to a different block. With two listed and
    // four blocks, indices 2 and 3 go. The count is only as fresh as the last RefreshWindowList.
    m_Blocks[kWndMarketWatch].resize(
        listed, CColourBlock::Colours(std::size_t(ColourKinds::BlockColours(kWndMarketWatch)), 0));
    m_ClosedMarketWatchIds.clear();
}

int CColorScheme::ApplyToLastMarketWatch(int kind) {
    // Stays 0 when no market watch is listed; a market watch read then matches no record, since an
    // asked id must be above 0. The return value is 1 whatever Apply reports.
    int id = 0;
    if (m_KindWindows.size() > std::size_t(kWndMarketWatch) &&
        !m_KindWindows[kWndMarketWatch].instances.empty())
        if (const CMDIChildView* view = CMDIChildView::InSlot(
                kWndMarketWatch, m_KindWindows[kWndMarketWatch].instances.back()))
            id = view->GetPaneId();
    Apply(kind, id);
    return 1;
}
