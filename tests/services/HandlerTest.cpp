/*
 * Checks the file-name tables a handler has as soon as it is constructed, and that the
 * process-wide gHandler can be used without any setup call here. Each table is compared by its
 * number of names, their padded width and its first and last name. The database files and their
 * backups are then compared entry by entry.
 */
#include "services/GlobalHandler.h"

#include <gtest/gtest.h>

TEST(GlobalHandler, ConstructionBuildsTheTenFileNameTables) {
    CGlobalHandler h;
    EXPECT_EQ(h.FileNameCount(), 50);

    struct {
        CGlobalHandler::FileNameTableId table;
        int size, width;
        const char* first;
        const char* last;
    } tables[] = {
        {CGlobalHandler::DatabaseFiles, 50, 23, "ComZovaCDDB.dbd", "ldbccilmkt.ka"},
        {CGlobalHandler::DatabaseBackups, 50, 23, "ComZovaCDDB.bak", "Bakccilmkt.ka"},
        {CGlobalHandler::PortfolioFiles, 4, 18, "ldbportf.dat", "ldbportf.kr"},
        {CGlobalHandler::PortfolioFilesAgain, 4, 18, "ldbportf.dat", "ldbportf.kr"},
        {CGlobalHandler::IndexFiles, 5, 18, "ldbindex.dat", "ldbind.kl"},
        {CGlobalHandler::IndexBackups, 5, 18, "Bakindex.dat", "Bakind.kl"},
        {CGlobalHandler::InstrumentFiles, 4, 18, "ldbinstr.dat", "ldbinstr.kl"},
        {CGlobalHandler::InstrumentBackups, 4, 18, "Bakinstr.dat", "Bakinstr.kl"},
        {CGlobalHandler::ComparisonFiles, 3, 18, "ldbbcmp.dat", "ldbind.kc"},
        {CGlobalHandler::ComparisonBackups, 3, 18, "Bakbcmp.dat", "Bakind.kc"},
    };
    for (const auto& t : tables) {
        const QList<QByteArray>& names = h.FileNameTable(t.table);
        // Stops the test here on a wrong size, since front() and back() need a list that is not
        // empty.
        ASSERT_EQ(names.size(), t.size) << t.first;
        for (const QByteArray& n : names) {
            // Names are filled with blanks to the table's width, so size() counts the filling;
            // after trimming, no blank may be left inside a name.
            EXPECT_EQ(n.size(), t.width) << n.constData();
            EXPECT_FALSE(n.trimmed().contains(' ')) << n.constData();
        }
        EXPECT_EQ(names.front().trimmed(), t.first);
        EXPECT_EQ(names.back().trimmed(), t.last);
    }

    // Every backup name is its file's name with "Bak" for "ldb", position by position.
    const auto& files = h.FileNameTable(CGlobalHandler::DatabaseFiles);
    const auto& backups = h.FileNameTable(CGlobalHandler::DatabaseBackups);
    // Starts at 1 because the first pair, ComZovaCDDB.dbd and ComZovaCDDB.bak, differs in its
    // extension and not in its prefix.
    for (qsizetype i = 1; i < files.size(); ++i) {
        ASSERT_TRUE(files[i].startsWith("ldb")) << files[i].constData();
        EXPECT_EQ(backups[i], "Bak" + files[i].mid(3)) << i;
    }
    EXPECT_EQ(files[26].trimmed(), "ldbSpMkt.dat");
    EXPECT_EQ(backups[26].trimmed(), "BakSpMkt.dat");
    EXPECT_EQ(backups[47].trimmed(), "Bakspdconttok2.kt");
}

TEST(GlobalHandler, ProcessWideInstanceIsReady) {
    EXPECT_EQ(gHandler.GetBookType("Auction"), 7);
    EXPECT_EQ(gHandler.FileNameTable(CGlobalHandler::IndexFiles).size(), 5);
}
