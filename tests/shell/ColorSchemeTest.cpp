/*
 * Checks how colour schemes travel between scheme files, open windows and the initial records kept
 * for closed ones. The helpers build and take apart the files byte by byte, apart from the scheme
 * class, so a mistake shared by its reader and writer would still show. A scheme object lists the
 * open windows when it is constructed, so the tests open their windows first. Capturing then fills
 * its blocks from the windows and saving writes them under the application's current scheme name;
 * applying goes the other way. Windows hear of new colours on their own threads, so a test has to
 * wait before it checks that they were told.
 */
#include "shell/ColorScheme.h"

#include "tests/shell/AppearanceTestSupport.h"
#include "shell/GlobalHandlerShell.h"

#include <QtEndian>

namespace {

// The colours are written just as given, whatever number the kind calls for, so an empty list
// makes a bare tag of eight bytes.
struct SchemeRecord {
    int kind;
    int instance;
    CColourBlock::Colours colours;
};

// The format has no header and no record count, just little-endian 32-bit words: kind, instance,
// then the colours. A market watch with its 11 colours takes 8 + 44 = 52 bytes. The casts to
// unsigned keep the bits of a negative instance such as -3, which reads back as -3.
QByteArray SchemeFile(const std::vector<SchemeRecord>& records) {
    QByteArray out;
    auto put = [&out](std::uint32_t value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        out.append(bytes, 4);
    };
    for (const SchemeRecord& r : records) {
        put(std::uint32_t(r.kind));
        put(std::uint32_t(r.instance));
        for (win::COLORREF c : r.colours)
            put(c);
    }
    return out;
}

// Lists the kind and instance of each record in file order. Records don't store their length, so
// the step to the next one comes from the kind's number of colours; a wrong count would put every
// later tag out of place. Fewer than eight bytes at the end are ignored.
std::vector<std::pair<int, int>> Tags(const QByteArray& file) {
    std::vector<std::pair<int, int>> tags;
    for (qsizetype pos = 0; pos + 8 <= file.size();) {
        const int kind = qFromLittleEndian<std::int32_t>(file.constData() + pos);
        const int instance = qFromLittleEndian<std::int32_t>(file.constData() + pos + 4);
        tags.emplace_back(kind, instance);
        pos += 8 + 4 * ColourKinds::BlockColours(kind);
    }
    return tags;
}

// The colours of the first record of a kind and instance in a file; empty when there is none.
CColourBlock::Colours BlockOf(const QByteArray& file, int kind, int instance) {
    for (qsizetype pos = 0; pos + 8 <= file.size();) {
        const int k = qFromLittleEndian<std::int32_t>(file.constData() + pos);
        const int i = qFromLittleEndian<std::int32_t>(file.constData() + pos + 4);
        const int colours = ColourKinds::BlockColours(k);
        if (k == kind && i == instance) {
            CColourBlock::Colours block;
            for (int c = 0; c < colours; ++c)
                block.push_back(
                    qFromLittleEndian<std::uint32_t>(file.constData() + pos + 8 + 4 * c));
            return block;
        }
        pos += 8 + 4 * colours;
    }
    return {};
}

class ColorSchemeTest : public AppearanceTest {
protected:
    // The name goes into the path unchecked, which lets a test place a file outside the colour
    // folder with "..\\".
    QString SchemePath(const QString& name) const {
        return Folder(DataPaths::kColourFolder) + "\\" + name + ".ncf";
    }
};

TEST_F(ColorSchemeTest, SavedSchemeReadsBackIntoTheWindowsAndWritesTheSameBytes) {
    AppearanceView* mbp = Open(kWndMBP);
    AppearanceView* message = Open(kWndMessage, {10, 200, 300, 100});
    AppearanceView* watch = OpenMarketWatch(2, {320, 10, 300, 150});
    ASSERT_TRUE(mbp && message && watch);
    mbp->colours.Set(Pattern(kWndMBP, 5));
    message->colours.Set(Pattern(kWndMessage, 4));
    watch->colours.Set(Pattern(kWndMarketWatch, 7));
    // No window of this kind is open, so its record in the file has to come from the initial
    // records.
    gApp.m_InitialColourRecords.Set(kWndMktInq, 0, Pattern(kWndMktInq, 11));

    gApp.m_strColorScheme = "Mine";
    CColorScheme scheme;
    scheme.CaptureFromWindows();
    ASSERT_EQ(scheme.Save(), 1);
    const QByteArray file = ReadFile(SchemePath("Mine"));
    // One record per open window, the market watch under its id, and one per instance of every
    // kind with initial records, open or not; in the file's order of kinds.
    EXPECT_EQ(Tags(file), (std::vector<std::pair<int, int>>{{7, 2},
                                                            {4, 0},
                                                            {5, 0},
                                                            {12, 0},
                                                            {11, 0},
                                                            {8, 0},
                                                            {30, 0},
                                                            {40, 0},
                                                            {41, 0},
                                                            {37, 0},
                                                            {39, 0},
                                                            {31, 0},
                                                            {47, 0}}));
    EXPECT_EQ(BlockOf(file, 5, 0), Pattern(kWndMBP, 5));
    EXPECT_EQ(BlockOf(file, 7, 2), Pattern(kWndMarketWatch, 7));
    EXPECT_EQ(BlockOf(file, 11, 0), Pattern(kWndMktInq, 11));

    // The windows get other colours and the initial records are cleared, so that the values
    // checked below have to come from the file.
    mbp->colours.Set(Pattern(kWndMBP, 99));
    watch->colours.Set(Pattern(kWndMarketWatch, 99));
    gApp.m_InitialColourRecords.Clear();
    CColorScheme reader;
    ASSERT_EQ(reader.Apply(-1, -1), 1);
    EXPECT_EQ(mbp->colours.Get(), Pattern(kWndMBP, 5));
    EXPECT_EQ(watch->colours.Get(), Pattern(kWndMarketWatch, 7));
    EXPECT_EQ(message->colours.Get(), Pattern(kWndMessage, 4));
    // A closed window's record lands in its initial colour record.
    EXPECT_EQ(gApp.m_InitialColourRecords.Get(kWndMktInq, 0, 3), Pattern(kWndMktInq, 11));
    EXPECT_TRUE(WaitTold(mbp, 1) && WaitTold(watch, 1) && WaitTold(message, 1));

    // Capturing again from the restored windows must give the same bytes, so neither the order of
    // records nor a colour may change on the way.
    reader.CaptureFromWindows();
    ASSERT_EQ(reader.Save(), 1);
    EXPECT_EQ(ReadFile(SchemePath("Mine")), file);
}

TEST_F(ColorSchemeTest, ReachesWindowsOfTheGuiThreadAndOfWorkersOnTheirOwnThreads) {
    TestWorker worker;
    ASSERT_TRUE(worker.Start());
    // Slot 3 now stands for the worker's thread, and the window opened with 3 below is created
    // there instead of on this thread.
    ASSERT_TRUE(gApp.SetThreadSlot(3, worker.ThreadId()));
    AppearanceView* local = Open(kWndMBP);
    AppearanceView* owned = Open(kWndMBP, {10, 200, 300, 150}, 3);
    ASSERT_TRUE(local && owned);
    ASSERT_EQ(win::GetWindowThreadId(owned->GetSafeHwnd()), worker.ThreadId());

    ASSERT_TRUE(WriteFile(SchemePath("Blue"),
                          SchemeFile({{5, 0, Pattern(kWndMBP, 1)}, {5, 1, Pattern(kWndMBP, 2)}})));
    CColorScheme scheme;
    ASSERT_EQ(scheme.Apply(-1, -1), 1);
    ASSERT_TRUE(WaitTold(local, 1));
    ASSERT_TRUE(WaitTold(owned, 1));
    EXPECT_EQ(local->toldOn.load(), win::GetCurrentThreadId());
    EXPECT_EQ(owned->toldOn.load(), worker.ThreadId());
    EXPECT_EQ(local->Seen(), Pattern(kWndMBP, 1));
    EXPECT_EQ(owned->Seen(), Pattern(kWndMBP, 2));
    EXPECT_EQ(scheme.m_nApplied[kWndMBP], 2);

    // One of the windows lives on the worker's thread. The worker is a local that is gone before
    // the fixture's TearDown runs, so its window has to be closed while the thread is still there.
    gHandlerShell.CloseWindowsOfKind(kWndMBP);
}

// The later windows of a kind take the block of the first window no record reached, unless the
// read was for another kind.
TEST_F(ColorSchemeTest, WindowsWithoutARecordTakeTheColoursOfTheFirstOneLeft) {
    struct Case {
        const char* name;
        std::vector<SchemeRecord> records;
        int filter;
        CColourBlock::Colours second; // what the second window ends with
    };
    // In the first row no record reaches either window: the first keeps pattern 1 and the second
    // changes from 2 to 1. A record for the first window, or a filter on another kind, leaves the
    // second at 2.
    const Case cases[] = {
        {"no record: the second takes the first's", {}, -1, Pattern(kWndMBP, 1)},
        {"a record for the first: the second keeps its own",
         {{5, 0, Pattern(kWndMBP, 3)}},
         -1,
         Pattern(kWndMBP, 2)},
        {"a read for another kind: the second keeps its own",
         {},
         kWndIndexGraph,
         Pattern(kWndMBP, 2)},
    };
    AppearanceView* first = Open(kWndMBP);
    AppearanceView* second = Open(kWndMBP, {10, 200, 300, 150});
    // The two windows serve all rows, so their colours are set again each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->colours.Set(Pattern(kWndMBP, 1));
        second->colours.Set(Pattern(kWndMBP, 2));
        // A record of another kind keeps the file from being empty.
        std::vector<SchemeRecord> records = c.records;
        records.push_back({kWndFullMessage, 0, Pattern(kWndFullMessage, 9)});
        ASSERT_TRUE(WriteFile(SchemePath("Blue"), SchemeFile(records)));
        CColorScheme scheme;
        ASSERT_EQ(scheme.Apply(c.filter, 0), 1);
        EXPECT_EQ(second->colours.Get(), c.second);
    }
}

TEST_F(ColorSchemeTest, FilteredReadsStopAtTheirRecord) {
    AppearanceView* first = Open(kWndMBP);
    AppearanceView* second = Open(kWndMBP, {10, 200, 300, 150});
    AppearanceView* watch3 = OpenMarketWatch(3, {320, 10, 300, 150});
    second->colours.Set(Pattern(kWndMBP, 2));
    // The wanted records lie behind others: the filter for kind 5 has to step over both market
    // watch blocks first, and the one for id 3 over the block of id 4.
    ASSERT_TRUE(WriteFile(SchemePath("Blue"), SchemeFile({{7, 4, Pattern(kWndMarketWatch, 4)},
                                                          {7, -3, Pattern(kWndMarketWatch, 3)},
                                                          {5, 0, Pattern(kWndMBP, 5)},
                                                          {5, 1, Pattern(kWndMBP, 6)}})));

    // Only the first market-by-price record, and nothing propagated to the second window.
    CColorScheme mbp;
    ASSERT_EQ(mbp.Apply(kWndMBP, 0), 1);
    EXPECT_EQ(first->colours.Get(), Pattern(kWndMBP, 5));
    EXPECT_EQ(second->colours.Get(), Pattern(kWndMBP, 2));
    EXPECT_EQ(watch3->colours.Get(), CColourBlock::Colours(11, 0));

    // A market-watch id is read without its sign.
    CColorScheme three;
    ASSERT_EQ(three.Apply(kWndMarketWatch, 3), 1);
    EXPECT_EQ(watch3->colours.Get(), Pattern(kWndMarketWatch, 3));

    // The record of a market watch that is not open is kept for it.
    CColorScheme four;
    // The size is taken after construction, which has already made blocks for the open windows;
    // the record of id 4 must add exactly one more at the end.
    const std::size_t held = four.m_Blocks[kWndMarketWatch].size();
    ASSERT_EQ(four.Apply(kWndMarketWatch, 4), 1);
    ASSERT_EQ(four.m_Blocks[kWndMarketWatch].size(), held + 1);
    EXPECT_EQ(four.m_Blocks[kWndMarketWatch].back(), Pattern(kWndMarketWatch, 4));
}

TEST_F(ColorSchemeTest, WindowListsCaptionEveryShownInstance) {
    AppearanceView* mbp = Open(kWndMBP);
    mbp->GetFrame()->setWindowTitle("Nifty ");
    OpenMarketWatch(1, {320, 10, 300, 150});
    OpenMarketWatch(2, {320, 200, 300, 150});
    AppearanceView* hidden = Open(kWndMessage, {10, 400, 300, 100});
    hidden->hide();
    CColorScheme scheme;
    EXPECT_EQ(scheme.m_nHighestKind, kWndMarketWatch);
    EXPECT_EQ(scheme.m_nListedKinds, 3);
    EXPECT_EQ(scheme.m_KindWindows[kWndMBP].captions.value(0), "Nifty Market By Price");
    // Instances count from 0 while the captions show the market watch ids, so instance 0 is
    // "Market Watch- 1".
    EXPECT_EQ(scheme.m_KindWindows[kWndMarketWatch].instances, (std::vector<int>{0, 1}));
    EXPECT_EQ(scheme.m_KindWindows[kWndMarketWatch].captions.mid(0, 2),
              (QStringList{"Market Watch- 1", "Market Watch- 2"}));
    // A hidden window is not listed as an instance, but its kind still has a caption.
    EXPECT_TRUE(scheme.m_KindWindows[kWndMessage].instances.empty());
    EXPECT_EQ(scheme.m_KindWindows[kWndMessage].captions.value(0), "Message Window");
}

TEST_F(ColorSchemeTest, WritingToTheWindowsTellsOnlyTheChangedOnes) {
    AppearanceView* first = Open(kWndMBP);
    AppearanceView* second = Open(kWndMBP, {10, 200, 300, 150});
    first->colours.Set(Pattern(kWndMBP, 1));
    second->colours.Set(Pattern(kWndMBP, 2));
    CColorScheme scheme;
    scheme.CaptureFromWindows();
    scheme.m_Blocks[kWndMBP][1] = Pattern(kWndMBP, 3);
    // One changed window, instance 1. The write goes by this list and not by comparing colours, so
    // an edited block that isn't listed here would not be announced.
    scheme.m_ChangedWindows[kWndMBP] = {1, {1}};
    scheme.m_bModified = true;
    EXPECT_EQ(scheme.WriteToWindows(), 1);
    EXPECT_EQ(first->colours.Get(), Pattern(kWndMBP, 1));
    EXPECT_EQ(second->colours.Get(), Pattern(kWndMBP, 3));
    ASSERT_TRUE(WaitTold(second, 1));
    EXPECT_EQ(first->told.load(), 0);
    // A successful write clears the marks, so a second one has no changed window left to tell.
    EXPECT_EQ(scheme.m_ChangedWindows[kWndMBP].count, 0);
    EXPECT_FALSE(scheme.m_bModified);
}

TEST_F(ColorSchemeTest, AFirstLogonWithoutSchemesBuildsTheUsersOwnFromTheDefaults) {
    AppearanceView* mbp = Open(kWndMBP);
    AppearanceView* watch = OpenMarketWatch(1, {320, 10, 300, 150});
    gApp.m_strColorScheme = "Gone";
    CColorScheme scheme;
    // Neither the named scheme nor the default one exists, so the colours come from the built-in
    // table of kinds. The result is saved under a new name, which also becomes the current scheme
    // and the stored user setting.
    ASSERT_EQ(scheme.Apply(-1, -1), 1);

    const auto* reset = ColourKinds::Find(kWndMBP);
    EXPECT_EQ(mbp->colours.Get(), CColourBlock::Colours(reset->reset.begin(), reset->reset.end()));
    EXPECT_EQ(watch->colours.Get()[6], win::RGB(240, 0, 240));
    EXPECT_EQ(gApp.m_strColorScheme, "Color_42_CD");
    EXPECT_EQ(UserValue("ColorScheme"), "Color_42_CD");
    const QByteArray file = ReadFile(SchemePath("Color_42_CD"));
    ASSERT_FALSE(file.isEmpty());
    // The default initial records are written for the closed kinds that keep them.
    const auto tags = Tags(file);
    EXPECT_NE(std::find(tags.begin(), tags.end(), std::pair<int, int>{kWndSpdMBPDetails, 0}),
              tags.end());
    EXPECT_EQ(gApp.m_InitialColourRecords.Get(kWndSpdMBPDetails, 0, 4),
              (CColourBlock::Colours{win::RGB(0, 0, 100), win::RGB(255, 255, 255),
                                     win::RGB(205, 255, 255), win::RGB(0, 0, 0)}));
    EXPECT_TRUE(boxes.Boxes().empty());

    // With the default scheme present, a missing scheme falls back to it; so does a name that
    // would lead out of the colour folder, though a file is there.
    ASSERT_TRUE(WriteFile(SchemePath("ZovaCD"), SchemeFile({{5, 0, Pattern(kWndMBP, 8)}})));
    // This file does exist, with pattern 3, so ending up with pattern 8 shows that the name was
    // turned down and not just that nothing was found.
    ASSERT_TRUE(WriteFile(SchemePath("..\\Outside"), SchemeFile({{5, 0, Pattern(kWndMBP, 3)}})));
    for (const char* name : {"Gone", "..\\Outside"}) {
        SCOPED_TRACE(name);
        mbp->colours.Set(Pattern(kWndMBP, 1));
        gApp.m_strColorScheme = name;
        CColorScheme fallback;
        ASSERT_EQ(fallback.Apply(-1, -1), 1);
        EXPECT_EQ(gApp.m_strColorScheme, "ZovaCD");
        EXPECT_EQ(mbp->colours.Get(), Pattern(kWndMBP, 8));
    }
}

TEST_F(ColorSchemeTest, AnEmptyFileAppliesNothingAndAMissingFolderIsMadeOnce) {
    AppearanceView* mbp = Open(kWndMBP);
    mbp->colours.Set(Pattern(kWndMBP, 1));
    ASSERT_TRUE(WriteFile(SchemePath("Blue"), QByteArray()));
    CColorScheme empty;
    ASSERT_EQ(empty.Apply(-1, -1), 1);
    // An empty file counts as missing, yet Apply still returns 1 and the scheme name stays "Blue":
    // unlike a file that isn't there, it doesn't lead to the default scheme.
    EXPECT_TRUE(empty.m_bFileMissing);
    EXPECT_EQ(mbp->colours.Get(), Pattern(kWndMBP, 1));
    EXPECT_EQ(gApp.m_strColorScheme, "Blue");

    const QString folder = zfs::NativePath(Folder(DataPaths::kColourFolder));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    CColorScheme scheme;
    scheme.CaptureFromWindows();
    EXPECT_EQ(scheme.Save(), 1);
    EXPECT_FALSE(ReadFile(SchemePath("Blue")).isEmpty());
    // The folder is made once in a run: the next failure is reported at once.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_EQ(scheme.Save(), 0);
    EXPECT_EQ(BoxTexts(), QStringList{" FileOpen for writing not successful!!"});
}

TEST_F(ColorSchemeTest, DamagedFilesAreRefusedWholeAndTheColoursStay) {
    AppearanceView* mbp = Open(kWndMBP);
    // The market-by-price record comes first and is intact in each damaged file. Were the records
    // applied as they are read, the window would already show pattern 5 when the damage is found.
    const QByteArray good = SchemeFile({{5, 0, Pattern(kWndMBP, 5)}, {4, 0, Pattern(4, 4)}});
    struct Case {
        const char* name;
        QByteArray file;
    };
    // The first row lacks the last byte of a colour, and the second ends in five bytes where a tag
    // needs eight. The third is over the size limit by the length of the good records.
    const Case cases[] = {
        {"block cut short", good.left(good.size() - 1)},
        {"tag cut short", good + QByteArray(5, '\0')},
        {"longer than a scheme can be", good + QByteArray(CColorScheme::kMaxFileBytes, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mbp->colours.Set(Pattern(kWndMBP, 1));
        ASSERT_TRUE(WriteFile(SchemePath("Blue"), c.file));
        const std::size_t before = boxes.Boxes().size();
        CColorScheme scheme;
        EXPECT_EQ(scheme.Apply(-1, -1), 0);
        EXPECT_EQ(mbp->colours.Get(), Pattern(kWndMBP, 1));
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_TRUE(boxes.Boxes().back().text.contains("damaged"));
        EXPECT_EQ(gApp.m_strColorScheme, "Blue");
    }

    // Tags out of range are passed over eight bytes at a time and the reading stays in step.
    mbp->colours.Set(Pattern(kWndMBP, 1));
    // The tags 500 and {5, 9} stand alone, so eight bytes are the whole record. The market watch
    // tag has its full block behind it, 44 bytes and no multiple of eight, so it must be passed
    // over by its block size or the last record would be misread. INT32_MIN has no positive
    // counterpart, which matters because these ids are read without their sign.
    ASSERT_TRUE(WriteFile(SchemePath("Blue"), SchemeFile({{500, 0, {}},
                                                          {7, INT32_MIN, Pattern(7, 2)},
                                                          {5, 9, {}},
                                                          {5, 0, Pattern(kWndMBP, 5)}})));
    CColorScheme scheme;
    EXPECT_EQ(scheme.Apply(-1, -1), 1);
    EXPECT_EQ(mbp->colours.Get(), Pattern(kWndMBP, 5));
}

} // namespace
