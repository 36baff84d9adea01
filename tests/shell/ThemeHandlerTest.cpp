/*
 * Checks how window arrangements are written to theme files, read back and chosen at startup, at
 * logoff and for a newly opened window. The fixture opens two windows whose state text goes into a
 * written theme and whose applied list collects what a load hands them. Tests move the windows,
 * clear that list, load a file and compare places, texts, message boxes and gApp's current theme.
 * Damaged files are made by changing bytes of a good one, with its checksum recomputed where the
 * refusal must come from something else.
 */
#include "shell/ThemeHandler.h"
#include "shell/ThemeFile.h"

#include "tests/shell/AppearanceTestSupport.h"

#include <QtEndian>

#include <cstring>
#include <functional>
#include <limits>

namespace {

using ThemeFile::Record;

// A theme file of records, its checksum right.
QByteArray Theme(const QByteArray& name, std::int16_t listFlag,
                 const std::vector<Record>& records) {
    // The body is built first, because the checksum covers the records only and not the header or
    // the name.
    QByteArray body;
    for (const Record& r : records)
        EXPECT_TRUE(ThemeFile::AppendRecord(body, r));
    return ThemeFile::Compose(name, listFlag, body);
}

// The check is not fatal, since a function that returns a value cannot use the ASSERT macros.
// After a failed parse the caller goes on with whatever the theme then holds.
ThemeFile::Theme Parsed(const QByteArray& file) {
    ThemeFile::Theme theme;
    EXPECT_EQ(ThemeFile::Parse(file, theme), ThemeFile::Status::Ok);
    return theme;
}

class ThemeHandlerTest : public AppearanceTest {
protected:
    void SetUp() override {
        AppearanceTest::SetUp();
        mbp = Open(kWndMBP, {20, 30, 300, 150});
        watch = OpenMarketWatch(1, {340, 30, 300, 200});
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers unchecked.
        ASSERT_TRUE(mbp && watch);
        mbp->state = "depth";
        watch->state = "watch one";
        mbp->GetFrame()->setWindowTitle("Depth");
    }

    // Theme paths keep the drive form with backslashes. Calls that go straight to Qt's file
    // classes need them turned by zfs::NativePath first.
    QString InThemes(const QString& file) const { return themes.GetThemeFolder() + "\\" + file; }
    QString InUserFolder(const QString& file) const { return themes.GetUserFolder() + "\\" + file; }
    std::uint32_t Write(const QString& name, const QString& path, int listFlag) {
        std::uint32_t checksum = 0;
        // Mode kThemeWrite is used with 0 as the checksum to compare with. The checksum of the
        // written arrangement comes back through the reference.
        EXPECT_EQ(themes.WriteThemeFile(name, path, listFlag, checksum, kThemeWrite, 0), 1);
        return checksum;
    }
    static void Move(AppearanceView* view, FrameRect rect) {
        view->GetFrame()->MoveToScreenRect(rect);
    }
    static FrameRect Where(const AppearanceView* view) { return view->GetFrame()->WindowRect(); }
    // The applied lists grow with each load, so they are emptied before a load whose effect is to
    // be checked alone.
    void ClearApplied() {
        mbp->applied.clear();
        watch->applied.clear();
    }

    CThemeHandler themes;
    AppearanceView* mbp = nullptr;
    AppearanceView* watch = nullptr;
};

TEST_F(ThemeHandlerTest, WrittenThemeReadsBackAndWritesTheSameBytes) {
    const FrameRect mbpPlace = Where(mbp);
    const FrameRect watchPlace = Where(watch);
    const QString path = InThemes("Mine.thm");
    const std::uint32_t checksum = Write("Mine", path, 1001);
    EXPECT_EQ(UserValue("PreviousView"), "1");
    const QByteArray file = ReadFile(path);
    const ThemeFile::Theme theme = Parsed(file);
    EXPECT_EQ(theme.header.seed, 0);
    EXPECT_EQ(theme.header.checksum, checksum);
    EXPECT_EQ(theme.header.listFlag, 1001);
    EXPECT_EQ(theme.header.version, 1);
    EXPECT_EQ(theme.name, "Mine");

    // Frames by window id, then the windows in theme-kind order, then the closed market
    // watches, which without a current theme take the first market watch's state.
    const int mbpKey = mbp->GetFrame()->GetWindowId();
    const int watchKey = watch->GetFrame()->GetWindowId();
    // Frame data is left blank in this list, because it is binary. The first frame's bytes are
    // compared with the live layout record further down.
    std::vector<std::tuple<int, int, int, QByteArray>> records;
    for (const Record& r : theme.records)
        records.emplace_back(r.kind, r.number, r.frameKey, r.IsFrame() ? QByteArray() : r.data);
    // Kind 5 is the depth window and kind 7 the market watch. Only watch 1 is open, so numbers 2
    // to 5 repeat its frame key and its text.
    const std::vector<std::tuple<int, int, int, QByteArray>> expected = {
        {-1, -1, mbpKey, {}},          {-1, -1, watchKey, {}},        {5, 0, mbpKey, "depth"},
        {7, 1, watchKey, "watch one"}, {7, 2, watchKey, "watch one"}, {7, 3, watchKey, "watch one"},
        {7, 4, watchKey, "watch one"}, {7, 5, watchKey, "watch one"}};
    EXPECT_EQ(records, expected);
    EXPECT_EQ(theme.records[0].data, mbp->GetFrame()->LayoutRecord());

    // The same arrangement compares equal and is not written again in mode 2.
    std::uint32_t again = 0;
    EXPECT_EQ(themes.WriteThemeFile("Mine", path, 1001, again, kThemeCompare, checksum), 1);
    // The result is 0 and the file stays as it is, although the name and the list flag differ:
    // only the arrangement's checksum decides whether something changed.
    EXPECT_EQ(themes.WriteThemeFile("Other", path, 0, again, kThemeWriteChanged, checksum), 0);
    EXPECT_EQ(again, checksum);
    EXPECT_EQ(ReadFile(path), file);

    // Both windows are moved away first, so that finding them at their old places proves the load
    // put them there.
    Move(mbp, {400, 300, 600, 400});
    Move(watch, {100, 350, 300, 500});
    ClearApplied();
    ASSERT_EQ(themes.LoadTheme(path, 1, -1, -1, nullptr, 1), 1);
    EXPECT_EQ(Where(mbp), mbpPlace);
    EXPECT_EQ(Where(watch), watchPlace);
    EXPECT_EQ(mbp->applied, QList<QByteArray>{"depth"});
    // Five records carry this window's frame key, but only the one numbered 1 is applied. Those of
    // the closed watches 2 to 5 are passed over.
    EXPECT_EQ(watch->applied, QList<QByteArray>{"watch one"});
    EXPECT_EQ(gApp.m_strThemeName, "Mine");
    EXPECT_EQ(gApp.m_nThemeChecksum, checksum);

    // The arrangement read back is written byte for byte as it was.
    Write("Mine", InThemes("Again.thm"), 1001);
    // Holds only because the name and the list flag are the same as in the first write, since both
    // are part of the file.
    EXPECT_EQ(ReadFile(InThemes("Again.thm")), file);
}

TEST_F(ThemeHandlerTest, StartupTakesTheUsersThemeElseTheStandardElseMakesTheStandard) {
    const QString standard = InThemes("ZovaCD Standard.thm");
    // No theme at all: the default arrangement becomes the standard theme.
    themes.LoadStartupTheme();
    EXPECT_EQ(mbp->applied, QList<QByteArray>{"<none>"});
    const ThemeFile::Theme made = Parsed(ReadFile(standard));
    EXPECT_EQ(made.name, "ZovaCD Standard");
    EXPECT_EQ(made.header.listFlag, 1);
    EXPECT_EQ(gApp.m_strThemeName, "ZovaCD Standard");
    EXPECT_EQ(gApp.m_nThemeChecksum, made.header.checksum);
    EXPECT_EQ(UserValue("DefaultTheme"), "ZovaCD Standard");

    // No DefaultTheme: the standard theme is loaded and named.
    const FrameRect place = Where(mbp);
    // An empty name takes the user's choice away, so the next start has to fall back on the
    // standard theme.
    CAppSettings().WriteDefaultTheme("", kMarketCD);
    Move(mbp, {400, 300, 600, 400});
    ClearApplied();
    themes.LoadStartupTheme();
    EXPECT_EQ(Where(mbp), place);
    EXPECT_EQ(mbp->applied, QList<QByteArray>{"depth"});
    EXPECT_EQ(UserValue("DefaultTheme"), "ZovaCD Standard");

    // DefaultTheme names a theme that exists: that one is loaded.
    mbp->state = "mine";
    Write("Mine", InUserFolder("mine.thm"), 1001);
    CAppSettings().WriteDefaultTheme("Mine", kMarketCD);
    ClearApplied();
    themes.LoadStartupTheme();
    EXPECT_EQ(gApp.m_strThemeName, "Mine");
    EXPECT_EQ(mbp->applied, QList<QByteArray>{"mine"});
    EXPECT_EQ(UserValue("DefaultTheme"), "Mine");

    // A refused theme of the user's gives way to the standard theme and stays the user's
    // choice; a refused standard theme to the default arrangement, its file left as it is.
    auto breakFile = [](const QString& path) {
        QByteArray broken = ReadFile(path);
        broken[broken.size() - 1] = char(broken.back() + 1);
        EXPECT_TRUE(WriteFile(path, broken));
        return broken;
    };
    breakFile(InUserFolder("mine.thm"));
    ClearApplied();
    themes.LoadStartupTheme();
    // The text comes from the standard file saved earlier, although the view's own state is now
    // "mine".
    EXPECT_EQ(mbp->applied, QList<QByteArray>{"depth"});
    EXPECT_EQ(gApp.m_strThemeName, "ZovaCD Standard");
    EXPECT_EQ(UserValue("DefaultTheme"), "Mine");
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    const QByteArray brokenStandard = breakFile(standard);
    ClearApplied();
    themes.LoadStartupTheme();
    EXPECT_EQ(mbp->applied, QList<QByteArray>{"<none>"});
    EXPECT_EQ(gApp.m_strThemeName, "ZovaCD Standard");
    EXPECT_EQ(ReadFile(standard), brokenStandard);
    // One box from the start before and two from this one: DefaultTheme still names the broken
    // user theme, which is tried first, and then the standard theme is refused too.
    EXPECT_EQ(boxes.Boxes().size(), 3u);
}

TEST_F(ThemeHandlerTest, ListsOfferListedThemesAndFindAnyByName) {
    ASSERT_TRUE(WriteFile(InThemes("ZovaCD Standard.thm"), Theme("ZovaCD Standard", 1, {})));
    ASSERT_TRUE(WriteFile(InThemes("copy.thm"), Theme("Hidden", 0, {})));
    ASSERT_TRUE(WriteFile(InThemes("short.thm"), QByteArray("\0\0\0", 3)));
    // The header takes 12 bytes and the name 4, so a cut at 14 leaves half of the name.
    ASSERT_TRUE(WriteFile(InThemes("name past end.thm"), Theme("Long", 1, {}).left(14)));
    ASSERT_TRUE(WriteFile(InThemes("notes.txt"), Theme("Text", 1, {})));
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(InThemes("folder.thm"))));
    ASSERT_TRUE(QDir().mkpath(zfs::NativePath(themes.GetUserFolder())));
    ASSERT_TRUE(WriteFile(InUserFolder("own.thm"), Theme("Own", 1001, {})));

    // The lists start with stale entries, to show that a listing replaces their contents instead
    // of adding to them.
    QStringList names{"left over"}, paths{"left over"};
    std::vector<int> flags{7};
    EXPECT_EQ(themes.ListThemes(kListThemeFolder, names, paths, flags), 1);
    EXPECT_EQ(names, QStringList{"ZovaCD Standard"});
    EXPECT_EQ(paths, QStringList{InThemes("ZovaCD Standard.thm")});
    EXPECT_EQ(flags, std::vector<int>{1});
    EXPECT_EQ(themes.ListThemes(kListUserFolder, names, paths, flags), 1);
    EXPECT_EQ(names, QStringList{"Own"});
    // The themes folder comes before the user folder, and the three lists run in step, so entry 1
    // is "Own" with flag 1001.
    EXPECT_EQ(themes.ListThemes(kListBothFolders, names, paths, flags), 2);
    EXPECT_EQ(names, (QStringList{"ZovaCD Standard", "Own"}));
    EXPECT_EQ(flags, (std::vector<int>{1, 1001}));

    // Found by name though never listed.
    names = {"Hidden"};
    EXPECT_EQ(themes.ListThemes(kListFindByName, names, paths, flags), 1);
    EXPECT_EQ(paths, QStringList{InThemes("copy.thm")});
    QString path;
    int flag = -1;
    EXPECT_EQ(themes.FindThemeByName("Own", path, flag), 1);
    EXPECT_EQ(path, InUserFolder("own.thm"));
    EXPECT_EQ(flag, 1001);
    // The file's content is a good theme, but without the .thm ending it is never looked at.
    EXPECT_EQ(themes.FindThemeByName("Text", path, flag), 0);
}

TEST_F(ThemeHandlerTest, RecordsOfClosedMarketWatchesAreHandedOutAndReapplied) {
    const int key = watch->GetFrame()->GetWindowId();
    // The numbers mix closed watches (4 and -2), another kind (5) and the open watch 1, so that
    // each lookup below has something to pass over.
    ASSERT_TRUE(WriteFile(InThemes("Watches.thm"), Theme("Watches", 1001,
                                                         {{7, 4, 7004, "four"},
                                                          {7, -2, 7002, "two"},
                                                          {5, 0, 5000, "depth again"},
                                                          {7, 1, key, "one again"}})));
    QByteArray record;
    EXPECT_EQ(themes.LoadTheme(InThemes("Watches.thm"), 0, 7, 4, &record, 0), 1);
    // A record is handed out as a 4-byte frame key, a 2-byte length and the data, all
    // little-endian. Key 7004 with "four" gives 5C 1B 00 00, then 04 00, then the four letters: 10
    // bytes.
    QByteArray expected(6, '\0');
    qToLittleEndian<std::int32_t>(7004, expected.data());
    qToLittleEndian<std::int16_t>(4, expected.data() + 4);
    EXPECT_EQ(record, expected + "four");
    EXPECT_EQ(themes.LoadTheme(InThemes("Watches.thm"), 0, 7, -2, &record, 0), 1);
    EXPECT_TRUE(record.endsWith("two"));
    // Reading hands out nothing for an open market watch and applies nothing.
    record.clear();
    EXPECT_EQ(themes.LoadTheme(InThemes("Watches.thm"), 0, 7, 1, &record, 0), 1);
    EXPECT_TRUE(record.isEmpty());
    EXPECT_TRUE(watch->applied.isEmpty());

    // The current theme gives the newest market watch its record, and nothing else.
    gApp.m_strThemeName = "Watches";
    EXPECT_EQ(themes.ReapplyTheme(kWndMarketWatch), 1);
    EXPECT_EQ(watch->applied, QList<QByteArray>{"one again"});
    EXPECT_TRUE(mbp->applied.isEmpty());

    // Saved arrangements carry the current theme's records of the closed market watches.
    Write("Next", InThemes("Next.thm"), 1001);
    std::vector<std::pair<int, QByteArray>> closed;
    for (const Record& r : Parsed(ReadFile(InThemes("Next.thm"))).records)
        if (r.kind == 7 && r.number != 1) closed.emplace_back(r.number, r.data);
    // Record -2 comes out under number 2. Watches 3 and 5 have no record in the current theme and
    // get none here, unlike a save without a current theme, which fills them from the first watch.
    EXPECT_EQ(closed, (std::vector<std::pair<int, QByteArray>>{{2, "two"}, {4, "four"}}));

    gApp.m_strThemeName = "Gone";
    // A current theme whose file cannot be found gives 0.
    EXPECT_EQ(themes.ReapplyTheme(kWndMarketWatch), 0);
}

TEST_F(ThemeHandlerTest, LogoffSavesByReasonAndTemporaryThemesGo) {
    const QString standard = InThemes("ZovaCD Standard.thm");
    // The standard theme is written and then loaded, so that it is the current theme and its
    // checksum is the one later changes are measured against.
    Write("ZovaCD Standard", standard, 1);
    ASSERT_EQ(themes.LoadTheme(standard, 1, -1, -1, nullptr, 1), 1);
    // A marker value that no theme here has, so any write to DefaultTheme shows.
    CAppSettings().WriteDefaultTheme("Before", kMarketCD);
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    const QString userCopy = InUserFolder("Theme_42_1.thm");

    // Unchanged: nothing is written and DefaultTheme stays.
    themes.SaveCurrentTheme(6, kMarketCD);
    EXPECT_FALSE(QFile::exists(zfs::NativePath(userCopy)));
    EXPECT_EQ(UserValue("DefaultTheme"), "Before");

    // Changed: a listed theme is kept; the user's copy takes the changes.
    Move(mbp, {400, 300, 600, 400});
    themes.SaveCurrentTheme(6, kMarketCD);
    EXPECT_EQ(Parsed(ReadFile(userCopy)).name, "ZovaCD Standard (Modified)");
    // List flag 0 keeps the modified copy out of the theme lists, though it can still be found by
    // name.
    EXPECT_EQ(Parsed(ReadFile(userCopy)).header.listFlag, 0);
    EXPECT_EQ(UserValue("DefaultTheme"), "ZovaCD Standard (Modified)");

    // With two markets logged on, logging off the current one also writes a temporary theme,
    // which becomes the current theme; it goes once one market is left.
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 1;
    themes.SaveCurrentTheme(1, kMarketCD);
    const QString temporary = InThemes("Theme_42_1-Temporary.thm");
    EXPECT_EQ(Parsed(ReadFile(temporary)).name, "ZovaCD Standard (Modified)");
    EXPECT_EQ(gApp.m_strThemeName, "ZovaCD Standard (Modified)");
    // One market remains logged on, so the next save removes the temporary file instead of writing
    // one.
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 0;
    themes.SaveCurrentTheme(3, kMarketCD);
    EXPECT_FALSE(QFile::exists(zfs::NativePath(temporary)));

    // Reason 2 carries the user's own copy over as it is; here it already is the target.
    themes.SaveCurrentTheme(2, kMarketCD);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(UserValue("DefaultTheme"), "ZovaCD Standard (Modified)");
    // From a listed theme it writes the modified copy.
    gApp.m_strThemeName = "ZovaCD Standard";
    themes.SaveCurrentTheme(4, kMarketCD);
    EXPECT_EQ(Parsed(ReadFile(userCopy)).name, "ZovaCD Standard (Modified)");

    // Logon completion clears every temporary theme left over.
    ASSERT_TRUE(WriteFile(InThemes("Theme_7_1-Temporary.thm"), Theme("a", 0, {})));
    ASSERT_TRUE(WriteFile(InThemes("Theme_8_0-Temporary.thm"), Theme("b", 0, {})));
    // The result 1 means success and is not a count, as two files go here. Files with other
    // numbers in their names are removed as well.
    EXPECT_EQ(themes.DeleteTemporaryThemes(), 1);
    EXPECT_EQ(zfs::ListFolder(InThemes("*.thm")), QStringList{"ZovaCD Standard.thm"});
}

TEST_F(ThemeHandlerTest, DamagedFilesAreRefusedAndTheArrangementStays) {
    const QString path = InThemes("Mine.thm");
    Write("Mine", path, 1001);
    const QByteArray good = ReadFile(path);
    // The 12-byte header and the 4 letters of "Mine" come before the records, so the body starts
    // at 16.
    const qsizetype bodyStart = 12 + 4;
    // The name length at offset 10 tells where the body starts, and the new checksum goes to
    // offset 2. The name length must therefore be valid when this is called.
    auto withChecksum = [](QByteArray file) { // the checksum made right for a changed body
        const std::int16_t nameLength = qFromLittleEndian<std::int16_t>(file.constData() + 10);
        qToLittleEndian(ThemeFile::Checksum(0, QByteArrayView(file).sliced(12 + nameLength)),
                        file.data() + 2);
        return file;
    };
    // Overwrites a 2-byte field. Changes to the name length pass false, since the body could no
    // longer be found through it.
    auto withField = [&](qsizetype offset, std::int16_t value, bool fixChecksum = true) {
        QByteArray file = good;
        qToLittleEndian(value, file.data() + offset);
        return fixChecksum ? withChecksum(file) : file;
    };
    // The version lies in the header, which the checksum doesn't cover, so nothing has to be
    // recomputed.
    auto withVersion = [&](std::int16_t version) {
        QByteArray file = good;
        qToLittleEndian(version, file.data() + 8);
        return file;
    };
    struct Case {
        const char* name;
        QByteArray file;
        const char* message;
    };
    // Each file breaks one rule. Offset bodyStart + 8 is the length field of the first record, a
    // frame record, and its changes get a right checksum so that the length itself is what is
    // refused. A name of 200 bytes would end at 212, well past a file cut at 100.
    const Case cases[] = {
        {"shorter than its header", good.left(11), "damaged"},
        {"name running past the end", withField(10, 200, false).left(100), "damaged"},
        {"negative name length", withField(10, -1, false), "damaged"},
        {"cut in the body", good.left(good.size() - 3), "damaged"},
        {"checksum not matching", withVersion(1).replace(bodyStart + 20, 1, "x"), "damaged"},
        {"record longer than the file", withField(bodyStart + 8, 32000), "damaged"},
        {"negative record length", withField(bodyStart + 8, -4), "damaged"},
        {"frame record too short for its placement", withField(bodyStart + 8, 20), "damaged"},
        {"longer than a theme can be",
         withChecksum(good + QByteArray(ThemeFile::kMaxFileBytes, '\0')), "damaged"},
        {"version 2001", withVersion(2001), "Incompatible Theme Version!Update the Theme file. "},
    };
    const FrameRect place = Where(mbp);
    // Moved off the stored place, so that a load which applied part of a file before refusing it
    // would show.
    Move(mbp, {400, 300, 600, 400});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(path, c.file));
        ClearApplied();
        // The count is taken per case, because each refused load must show exactly one box.
        const std::size_t before = boxes.Boxes().size();
        EXPECT_EQ(themes.LoadTheme(path, 1, -1, -1, nullptr, 1), 0);
        EXPECT_EQ(Where(mbp), (FrameRect{400, 300, 600, 400}));
        EXPECT_TRUE(mbp->applied.isEmpty());
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_TRUE(boxes.Boxes().back().text.contains(c.message));
        // The lists pass over what they cannot read.
        QStringList names, paths;
        std::vector<int> flags;
        themes.ListThemes(kListThemeFolder, names, paths, flags);
    }
    // Versions below 2001, negative ones included, are read.
    for (std::int16_t version : {std::int16_t(2000), std::int16_t(-5)}) {
        ASSERT_TRUE(WriteFile(path, withVersion(version)));
        EXPECT_EQ(themes.LoadTheme(path, 1, -1, -1, nullptr, 1), 1);
        EXPECT_EQ(Where(mbp), place);
    }
    // A frame record for a window id without a frame is read past; the records after it apply.
    ASSERT_TRUE(WriteFile(path, Theme("Lone", 1001,
                                      {{-1, -1, 99000, good.mid(bodyStart + 10, 61)},
                                       {5, 0, mbp->GetFrame()->GetWindowId(), "after"}})));
    ClearApplied();
    EXPECT_EQ(themes.LoadTheme(path, 1, -1, -1, nullptr, 1), 1);
    EXPECT_EQ(mbp->applied, QList<QByteArray>{"after"});
}

TEST_F(ThemeHandlerTest, FrameRecordsOutOfBoundsAreRefused) {
    const QString path = InThemes("Mine.thm");
    Write("Mine", path, 1001);
    // Frames come first in the file, ordered by window id, so the front record is the depth
    // window's. The next check makes sure of it.
    const Record frame = Parsed(ReadFile(path)).records.front();
    ASSERT_EQ(frame.frameKey, mbp->GetFrame()->GetWindowId());
    const FrameRect place = Where(mbp);
    // The theme with the frame record changed, and a record of the window after it.
    const auto themeWith = [&](const std::function<void(FramePlacement&)>& change) {
        FramePlacement p;
        // Copied into a local and back by bytes, as the record's buffer need not be aligned for
        // the structure. Only the leading placement is replaced, and any bytes after it stay.
        std::memcpy(&p, frame.data.constData(), sizeof p);
        change(p);
        Record changed = frame;
        changed.data.replace(0, sizeof p, QByteArray(reinterpret_cast<const char*>(&p), sizeof p));
        return Theme("Mine", 1001, {changed, {kWndMBP, 0, frame.frameKey, "after"}});
    };
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        const char* name;
        std::function<void(FramePlacement&)> change;
    } cases[] = {
        {"an edge at the end of int", [](FramePlacement& p) { p.rect.right = kMax; }},
        {"an edge past the coordinates", [](FramePlacement& p) { p.rect.left = -40000; }},
        {"a negative tracking limit", [](FramePlacement& p) { p.minWidth = -1; }},
        {"a tracking limit at the end of int", [](FramePlacement& p) { p.maxHeight = kMax; }},
        {"a tracking limit far beyond the screen", [](FramePlacement& p) { p.maxWidth = 30000; }},
    };
    // The window stands away from the stored place, so a refused record must leave it here.
    Move(mbp, {400, 300, 600, 400});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFile(path, themeWith(c.change)));
        ClearApplied();
        // The load still reports success. A frame out of bounds costs only its own record, whereas
        // a damaged file is refused as a whole.
        EXPECT_EQ(themes.LoadTheme(path, 1, -1, -1, nullptr, 1), 1);
        EXPECT_EQ(Where(mbp), (FrameRect{400, 300, 600, 400}));
        EXPECT_EQ(mbp->applied, QList<QByteArray>{"after"}); // the rest of the file applies
    }
    // Within bounds the record applies, tracking limits as large as the screen included.
    ASSERT_TRUE(WriteFile(path, themeWith([](FramePlacement& p) {
                              p.maxWidth = 800;
                              p.maxHeight = 600;
                          })));
    EXPECT_EQ(themes.LoadTheme(path, 1, -1, -1, nullptr, 1), 1);
    EXPECT_EQ(Where(mbp), place);
}

} // namespace
