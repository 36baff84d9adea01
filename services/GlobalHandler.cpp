/*
 * Builds the fixed, blank-padded file-name tables of the local database once, when the handler is
 * constructed, and hands them out by table id afterwards. Each name list passes through Table,
 * which optionally turns a name into its backup form and then pads it, so row i of a backup table
 * belongs to row i of its source table. The book-type map is set up in the same constructor. One
 * static instance holds all of this, and the rest of the program reaches it through the gHandler
 * reference.
 */
#include "services/GlobalHandler.h"

#include "platform/win/MsgTarget.h"

namespace {

// The local database's files, in the order the backup and restore operations walk them.
constexpr const char* kDatabaseFiles[] = {"ComZovaCDDB.dbd",
                                          "ldbhilo.dat",
                                          "ldbhilo.ka",
                                          "ldbmkt.dat",
                                          "ldbmkt.ke",
                                          "ldbmkt.kf",
                                          "ldboi.dat",
                                          "ldboi.ko",
                                          "ldbonoff.dat",
                                          "ldbpar.dat",
                                          "ldbpar.ks",
                                          "ldbpar.kt",
                                          "ldbpar.ku",
                                          "ldbrpt1.dat",
                                          "ldbrpt1.kx",
                                          "ldbrpt2.dat",
                                          "ldbrpt2.ky",
                                          "ldbrpt3.dat",
                                          "ldbrpt3.kz",
                                          "ldbsec.dat",
                                          "ldbsec.kep",
                                          "ldbsec.kp",
                                          "ldbsec.kq",
                                          "ldbsec.kr",
                                          "ldbsec.ku",
                                          "ldbsec.kv",
                                          "ldbSpMkt.dat",
                                          "ldbSpMkt.kt",
                                          "ldbstatus.dat",
                                          "ldbindex.dat",
                                          "ldbind.ki",
                                          "ldbind.kj",
                                          "ldbind.kk",
                                          "ldbind.kl",
                                          "ldbbcmp.dat",
                                          "ldbind.kb",
                                          "ldbind.kc",
                                          "ldbseccompname.kt",
                                          "ldbasset.dat",
                                          "ldbasset.kp",
                                          "ldbasset.kq",
                                          "ldbasset.kr",
                                          "ldbsym.kt",
                                          "ldbspdcontractinfo.dat",
                                          "ldbspdconttok.kt",
                                          "ldbspdcontcomptok.ku",
                                          "ldbspdconcomExpDate.kw",
                                          "ldbspdconttok2.kt",
                                          "ldbccilmkt.dat",
                                          "ldbccilmkt.ka"};
constexpr const char* kDatabaseBackupOfSchema = "ComZovaCDDB.bak";
constexpr const char* kPortfolioFiles[] = {"ldbportf.dat", "ldbportf.kp", "ldbportf.kq",
                                           "ldbportf.kr"};
// These names, like those of kComparisonFiles, also stand in kDatabaseFiles, so a renamed file has
// to change in both places. The portfolio and instrument names appear only in their own lists.
constexpr const char* kIndexFiles[] = {"ldbindex.dat", "ldbind.ki", "ldbind.kj", "ldbind.kk",
                                       "ldbind.kl"};
constexpr const char* kInstrumentFiles[] = {"ldbinstr.dat", "ldbinstr.ki", "ldbinstr.kj",
                                            "ldbinstr.kl"};
constexpr const char* kComparisonFiles[] = {"ldbbcmp.dat", "ldbind.kb", "ldbind.kc"};

// Written by hand, not derived: it must equal the number of entries in kDatabaseFiles, so adding
// or removing a name there means changing it too.
constexpr int kFileNameCount = 50;
// The longest names, such as "ldbspdcontractinfo.dat", have 22 characters, so every entry keeps at
// least one trailing blank.
constexpr int kWideNameWidth = 23;   // names of the database files and their backups
constexpr int kNarrowNameWidth = 18; // names of the other tables
constexpr char kFilePrefix[] = "ldb";
constexpr char kBackupPrefix[] = "Bak";

QByteArray Padded(const QByteArray& name, int width) {
    // leftJustified does not cut by default, so a name longer than width would come back whole and
    // break the fixed width. "ldbsec.kp" (9 characters) at width 18 gets 9 blanks.
    return name.leftJustified(width, ' ');
}

// A file's backup name: the "ldb" prefix becomes "Bak".
QByteArray BackupName(const char* name) {
    QByteArray n(name);
    // sizeof counts the terminating NUL, hence 4 - 1 = 3 characters replaced: "ldboi.ko" becomes
    // "Bakoi.ko". Both prefixes have three letters, so a backup name fits the same width. The
    // match is case-sensitive, and a name without the prefix comes back unchanged.
    if (n.startsWith(kFilePrefix)) n.replace(0, sizeof(kFilePrefix) - 1, kBackupPrefix);
    return n;
}

// N is deduced from the array itself, so the table follows the list's length; a plain pointer
// would not compile here.
template <std::size_t N>
QList<QByteArray> Table(const char* const (&names)[N], int width, bool backup) {
    QList<QByteArray> table;
    table.reserve(N);
    for (const char* name : names)
        table.append(Padded(backup ? BackupName(name) : QByteArray(name), width));
    return table;
}

} // namespace

CGlobalHandler::CGlobalHandler() {
    m_fileNames[DatabaseFiles] = Table(kDatabaseFiles, kWideNameWidth, false);
    m_fileNames[DatabaseBackups] = Table(kDatabaseFiles, kWideNameWidth, true);
    // The schema file lacks the "ldb" prefix, so BackupName left it as "ComZovaCDDB.dbd", the live
    // file's own name. Row 0 is therefore overwritten, which must come after the table is built
    // and relies on the schema staying first in kDatabaseFiles.
    m_fileNames[DatabaseBackups][0] = Padded(kDatabaseBackupOfSchema, kWideNameWidth);
    m_fileNames[PortfolioFiles] = Table(kPortfolioFiles, kNarrowNameWidth, false);
    // Same contents as the slot before it; the portfolio names are the one group without a backup
    // table.
    m_fileNames[PortfolioFilesAgain] = Table(kPortfolioFiles, kNarrowNameWidth, false);
    m_fileNames[IndexFiles] = Table(kIndexFiles, kNarrowNameWidth, false);
    m_fileNames[IndexBackups] = Table(kIndexFiles, kNarrowNameWidth, true);
    m_fileNames[InstrumentFiles] = Table(kInstrumentFiles, kNarrowNameWidth, false);
    m_fileNames[InstrumentBackups] = Table(kInstrumentFiles, kNarrowNameWidth, true);
    m_fileNames[ComparisonFiles] = Table(kComparisonFiles, kNarrowNameWidth, false);
    m_fileNames[ComparisonBackups] = Table(kComparisonFiles, kNarrowNameWidth, true);
    // This count fits only the first two tables. The others have 3 to 5 rows, so a loop over them
    // must use the list's own size.
    m_nFileNames = kFileNameCount;
    InitBookTypeMap();
}

CGlobalHandler::~CGlobalHandler() = default;

const QList<QByteArray>& CGlobalHandler::FileNameTable(FileNameTableId table) const {
    // The id is not range-checked: FileNameTableCount is a count, not a table, and would index
    // past the array. The reference stays valid as long as the handler lives.
    return m_fileNames[table];
}

bool CGlobalHandler::IsValidWindow(const win::CMsgTarget* window) const {
    return win::IsLiveTarget(window);
}

// Stand-in owner until the application-data object holds the handler as its member.
static CGlobalHandler s_handler;
// Other source files' static initialisers may run before s_handler is constructed, so gHandler
// should not be used until static initialisation is over.
CGlobalHandler& gHandler = s_handler;
