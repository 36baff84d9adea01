/*
 * Reads pipe-separated master files line by line, splits each line into a fixed-column image and
 * hands it to the local database, with progress and failures going to a report and to message
 * boxes. Each upload passes LoadFile its texts and a callback that stores one line; LoadFile opens
 * the file at m_strPath, checks the header, groups the lines into transactions and writes the
 * start and end lines. A callback ends the file by answering Stop. It can run twice for the same
 * line when a commit fails, so it must look up its record anew on each run.
 */
#include "localdb/MasterFileUpload.h"

#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"

#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace {

constexpr char kTag[] = "ZOVACD";
constexpr char kStars[] = "*************************************************************\n";
// The limit itself still counts as an asset: token 1000 takes the asset path in
// UploadContractFile, token 1001 is a plain contract.
constexpr int32_t kMasterFileUploadLastAssetToken = 1000;
// Counts stored lines, not lines of the file: 2500 records are committed after 1000, after 2000
// and once more for the last 500.
constexpr size_t kBatchLines = 1000;

// Slots are {column, width} in the order of the fields in a line. A text slot leaves one column
// behind it for the NUL: {0, 12} fills columns 0 to 11, the NUL can stand at 12 and the next slot
// starts at 13. Columns 39 and 40 hold single characters and have no room for one.
constexpr LineSlot kParticipantSlots[] = {{0, 12}, {13, 25}, {39, 0}, {40, 0}, {41, 14}};
static_assert(offsetof(ParticipantLine, participantName) == 13);
static_assert(offsetof(ParticipantLine, updateTime) == 41);

// The delete flag is field 29, the last, at column 239. SplitLine writes by column number and
// knows nothing of the struct's members, so the assert is what ties the two together.
constexpr LineSlot kSpreadSlots[] = {
    {0, 6},    {7, 6},    {14, 6},   {21, 10},  {32, 2},   {35, 10},  {46, 10}, {57, 2},
    {60, 7},   {68, 6},   {75, 10},  {86, 2},   {89, 10},  {100, 10}, {111, 2}, {114, 6},
    {121, 10}, {132, 11}, {144, 10}, {155, 11}, {167, 10}, {178, 9},  {188, 9}, {198, 9},
    {208, 9},  {218, 9},  {228, 9},  {238, 0},  {239, 0}};
static_assert(offsetof(SpreadContractLine, deleteFlag) == 239);

// Thirteen text fields and no single-character slot, so this image brings no delete flag to check.
constexpr LineSlot kCombSlots[] = {{0, 6},   {7, 6},  {14, 6},  {21, 10}, {32, 10},
                                   {43, 10}, {54, 2}, {57, 6},  {64, 10}, {75, 10},
                                   {86, 10}, {97, 2}, {100, 11}};

// Splits a line into a blank-filled image by its layout: 0, or the number of the first field
// longer than its slot. A text field's NUL goes after it while it lies inside the image.
int SplitLine(QByteArrayView line, char* image, size_t size, std::span<const LineSlot> layout) {
    // The callers pass an uninitialised image; the blanks are what a reader finds in every column
    // the line does not reach.
    std::memset(image, ' ', size);
    qsizetype start = 0;
    // The comparison is <= so that a line ending in '|' still yields its last, empty field: in
    // "A|B|" the start reaches 4, the size, and a third field of length 0 is taken. Fields beyond
    // the layout are ignored.
    for (size_t i = 0; i < layout.size() && start <= line.size(); ++i) {
        qsizetype end = line.indexOf('|', start);
        if (end < 0) end = line.size();
        const QByteArrayView field = line.sliced(start, end - start);
        start = end + 1;
        const LineSlot slot = layout[i];
        // The next column belongs to the next field, so no NUL is written. An empty field leaves
        // the blank in place.
        if (slot.width == kOneCharacter) {
            if (!field.isEmpty()) image[slot.column] = field[0];
            continue;
        }
        // Tested before the copy, because a longer field would run over the slots after it. Fields
        // are numbered from 1, since 0 means that the whole line fitted.
        if (field.size() > slot.width) return int(i) + 1;
        std::memcpy(image + slot.column, field.data(), size_t(field.size()));
        // "AB" in the slot {0, 12} gives A, B, a NUL at column 2 and blanks after it; an empty
        // field puts the NUL at the slot's first column. A field that ends exactly at the end of
        // the image gets no NUL, so its reader has to go by the width.
        if (size_t(slot.column + field.size()) < size) image[slot.column + field.size()] = '\0';
    }
    return 0;
}

// Results of a record operation that let the upload go on with the next line.
bool GoesOn(int result) {
    return result == 0 || result == -1 || result == -2;
}

void Box(const QByteArray& text, const char* caption) {
    win::MessageBox(0, QString::fromLatin1(text), QString::fromLatin1(caption),
                    win::MB_OK | win::MB_ICONERROR);
}

QByteArray Today() {
    return gHandler.GetSystemDateText().toLatin1();
}

} // namespace

// The texts of one master file's report lines and boxes; a null box is not shown.
struct CMasterFileUpload::FileTexts {
    // The sets below are filled by position, and two texts swapped by mistake would still compile:
    // a new member needs its value at the same place in all four sets.
    const char* openLine;
    const char* openBox;
    const char* aborted;
    const char* emptyLine;
    const char* emptyBox;
    const char* wrongTagBox;
    // When set, the file's path follows the text in the boxes for a failed open, an empty file and
    // a wrong tag.
    bool pathInBoxes;
    const char* wrongTagLine;
    const char* startLine;
    const char* endLine;
    bool programOver;
    const char* caption;
    const char* flagCaption;
    const char* flagBox;
};

CMasterFileUpload::CMasterFileUpload(QChar drive) : m_Drive(drive) {
    // Without a drive there are no master files to read, nor a place for the report.
    if (!drive.isLetter()) return;
    const QString path = FilePath(kReportFile);
    if (m_Report.open(path, zfs::TextFile::Mode::Write) != 0)
        Box("Could not open Output File of " + path.toLatin1(), "ZOVA-CDS");
}

CMasterFileUpload::~CMasterFileUpload() = default;

QString CMasterFileUpload::FilePath(const char* name) const {
    return QString(m_Drive) + QStringLiteral(":\\") + QLatin1String(name);
}

// Drops the text when there is no open report, so callers need not ask whether there is one.
void CMasterFileUpload::Write(const QByteArray& text) {
    if (m_Report.isOpen()) m_Report.write(text);
}

// --- splitting ---

int CMasterFileUpload::SplitParticipantLine(QByteArrayView line, ParticipantLine* image) {
    // The cast lets SplitLine fill the struct as plain bytes, which works only while the slot
    // columns match the member offsets asserted beside the table.
    return SplitLine(line, reinterpret_cast<char*>(image), sizeof *image, kParticipantSlots);
}

int CMasterFileUpload::SplitContractLine(QByteArrayView line, ContractLine* image) {
    const int refused = SplitLine(line, image->text, sizeof image->text, kContractSlots);
    // The symbol is field 4, so it is in the image only when nothing was refused or the refused
    // field came later. With 4 the field itself was not copied, with 1 to 3 the split ended before
    // reaching it.
    if (refused == 0 || refused > 4) {
        // Column 21 holds the symbol once more, without its trailing blanks.
        const QByteArrayView symbol = TrimmedRight(ContractText(*image, kContractSlots[3].column));
        std::memcpy(image->text + ContractColumn::kSymbol, symbol.data(), size_t(symbol.size()));
        image->text[ContractColumn::kSymbol + symbol.size()] = '\0';
    }
    return refused;
}

int CMasterFileUpload::SplitSpreadContractLine(QByteArrayView line, SpreadContractLine* image) {
    return SplitLine(line, reinterpret_cast<char*>(image), sizeof *image, kSpreadSlots);
}

int CMasterFileUpload::SplitCombContractLine(QByteArrayView line, CombContractLine* image) {
    return SplitLine(line, reinterpret_cast<char*>(image), sizeof *image, kCombSlots);
}

// --- files ---

namespace {

const CMasterFileUpload::FileTexts kParticipants{
    "\nCould not open participant file \n",
    "Unable to Open participant File ",
    "Program Aborted ",
    "\n Invalid or corrupt participant File ",
    "Invalid or corrupt CD participant File ",
    "Invalid or corrupt CD participant File ",
    true,
    " file is not for ZOVACD \n",
    "\n CD Participant Updation Started at on ",
    "UPDATION OF CD PARTICIPANT FILE COMPLETED SUCCESSFULLY. ",
    false,
    "ZovaCD",
    "ZOVACD",
    "Invalid Character in Delete flag in Participant file "};

const CMasterFileUpload::FileTexts kContracts{"\nCould not open contract.txt file \n",
                                              "Unable to Open contract.txt File",
                                              "Program Aborted",
                                              "\n Invalid or corrupt contract.txt File ",
                                              "Invalid or corrupt contract.txt File",
                                              "Invalid or corrupt contract.txt File",
                                              false,
                                              " file is not for ZOVACD \n",
                                              "\nContract Updation Started at on ",
                                              "UPDATION OF CONTRACT FILE COMPLETED SUCCESSFULLY. ",
                                              true,
                                              "ZOVA-CDS",
                                              "ZOVA-CDS",
                                              "Invalid Character in Delete flag in Security file "};

// The null second text means that a missing spread file is noted in the report but raises no box;
// the combinations below do the same.
const CMasterFileUpload::FileTexts kSpreads{
    "\nCould not open cd_spd_contract.txt file \n",
    nullptr,
    "Program Aborted",
    "\n Invalid or corrupt cd_spd_contract.txt File ",
    "Invalid or corrupt cd_spd_contract.txt File",
    "Invalid or corrupt cd_spd_contract.txt File",
    false,
    " file is not for Zova-CDS \n",
    "\nSpread Contract Updation Started at on ",
    "UPDATION OF SPREAD CONTRACT FILE COMPLETED SUCCESSFULLY. ",
    true,
    "Zova-CDS",
    "Zova-CDS",
    "Invalid Character in Delete flag in Spread Contract file "};

// The last text can be null because UploadCombContractFile never calls FlagAccepted.
const CMasterFileUpload::FileTexts kCombinations{
    "\nCould not open cd_crosscurr_contract.txt file \n",
    nullptr,
    "Program Aborted",
    "\n Invalid or corrupt cd_crosscurr_contract.txt File ",
    "Invalid or corrupt cd_crosscurr_contract.txt",
    "Invalid or corrupt cd_crosscurr_contract.txt File",
    false,
    " file is not for Zova-CDS \n",
    "\nCross Currency Contract Updation Started at on ",
    "UPDATION OF CROSS CURRENCY CONTRACT FILE COMPLETED SUCCESSFULLY. ",
    true,
    "Zova-CDS",
    "Zova-CDS",
    nullptr};

} // namespace

// A false answer does not mean that nothing was stored: batches committed before the stop remain,
// and so do the lines ahead of the stopping one.
bool CMasterFileUpload::LoadFile(const FileTexts& texts, bool header,
                                 const std::function<bool()>& accepted,
                                 const std::function<Next(const QByteArray&, int)>& store) {
    const QByteArray path = m_strPath.toLatin1();
    const QByteArray boxPath = texts.pathInBoxes ? path : QByteArray();
    zfs::TextFile file;
    if (file.open(m_strPath, zfs::TextFile::Mode::Read) != 0) {
        Write(texts.openLine + path + texts.aborted + Today());
        if (texts.openBox) Box(texts.openBox + boxPath, texts.caption);
        return false;
    }
    QByteArray line;
    int number = 0;
    const auto next = [&] {
        if (!file.readLine(&line)) return false;
        // Blank lines and the header are counted too, so a number in the report matches the line
        // shown by a text editor.
        ++number;
        if (line.endsWith('\n')) line.chop(1);
        return true;
    };
    if (header) {
        if (!next()) {
            Write(texts.emptyLine + path);
            Box(texts.emptyBox + boxPath, texts.caption);
            return false;
        }
        // A header shorter than six characters is taken whole, as first() must not reach past the
        // end of the line; it then fails the comparison with the tag.
        SetFieldText(m_szTag, QByteArrayView(line).first(std::min<qsizetype>(line.size(), 6)));
        if (QByteArrayView(m_szTag) != kTag) {
            Write("\n" + path + texts.wrongTagLine + "Program Aborted " + Today());
            Box(texts.wrongTagBox + boxPath, texts.caption);
            return false;
        }
        // Runs only after the tag has matched, so a wrong file never touches the table, and before
        // the first batch begins, so this preparation is not part of a transaction that a failed
        // commit would undo.
        if (accepted && !accepted()) return false;
        Write(texts.startLine + Today() + "\n" + kStars);
    }
    // The lines are stored in batches, each in one transaction of the common database: a
    // commit for each of tens of thousands of lines would make the upload wait for the disk.
    // When a batch's commit fails (the engine then undoes it), the report says so and its
    // lines are stored again, each in a transaction of its own.
    std::vector<std::pair<QByteArray, int>> batch;
    bool batching = false;
    // Ends the open batch; kept is the number of its lines, from the front, to store again if the
    // commit fails. A batch is open only when it holds at least one line, which front() and back()
    // below rely on.
    const auto commit = [&](size_t kept) {
        if (!batching) return true;
        // The state is reset and the lines are moved out before the commit, so that the main loop
        // starts a new, empty batch whatever the outcome.
        batching = false;
        std::vector<std::pair<QByteArray, int>> lines;
        lines.swap(batch);
        if (gLocalDB->EndTransactions(-1) == 0) return true;
        Write("\nThe database did not keep lines " + QByteArray::number(lines.front().second) +
              " to " + QByteArray::number(lines.back().second) +
              ": they are stored again one by one.\n");
        // The callback runs a second time here, with no batch open, and repeats its lookup,
        // because what it found earlier may have been undone with the batch.
        for (size_t i = 0; i < kept; ++i)
            if (store(lines[i].first, lines[i].second) == Next::Stop) return false;
        return true;
    };
    while (next()) {
        // A blank line carries no record.
        if (line.isEmpty()) continue;
        // If no transaction can be started, the line is stored without one and not remembered for
        // a repeat; the next line tries again.
        if (!batching) batching = gLocalDB->BeginTransactions(-1) == 0;
        if (batching) batch.emplace_back(line, number);
        if (store(line, number) == Next::Stop) {
            // What the lines before it stored is kept.
            commit(batch.empty() ? 0 : batch.size() - 1);
            return false;
        }
        if (batch.size() >= kBatchLines && !commit(batch.size())) return false;
    }
    // Commits the last, partly filled batch. It has to come before the end lines, which would
    // otherwise announce success for lines that may still be undone.
    if (!commit(batch.size())) return false;
    if (header)
        Write("\n" + QByteArray(kStars) + texts.endLine + Today() + "\n" + kStars +
              (texts.programOver ? "Program Over\n" : ""));
    return true;
}

void CMasterFileUpload::RefuseLine(const FileTexts& texts, int number, int field) {
    const QByteArray where = m_strPath.toLatin1() + " line " + QByteArray::number(number) +
                             " field " + QByteArray::number(field);
    Write("\n" + where + ": longer than its column. Line refused. Program Aborted.\n");
    Box("Field " + QByteArray::number(field) + " of line " + QByteArray::number(number) +
            " is longer than its column in " + m_strPath.toLatin1(),
        texts.caption);
}

// A blank must pass because SplitLine leaves one when the flag is empty or absent. Only the box is
// shown here; a line in the report is up to the caller.
bool CMasterFileUpload::FlagAccepted(const FileTexts& texts, char flag) {
    if (flag == ' ' || flag == 'N' || flag == 'Y') return true;
    Box(texts.flagBox, texts.flagCaption);
    return false;
}

// The source is also the market number in the participant's key, so the participants of the
// drive's file are stored under market 1.
bool CMasterFileUpload::UploadParticipantFile(int32_t source) {
    const bool fromDrive = source == kFromDrive;
    // For any other source the path is whatever was set last. The other uploads overwrite
    // m_strPath, so SetFilePath has to be called after them and directly before this one.
    if (fromDrive) m_strPath = FilePath(kParticipantFile);
    return LoadFile(kParticipants, fromDrive, {}, [&](const QByteArray& line, int number) {
        ParticipantLine image;
        if (const int field = SplitParticipantLine(line, &image)) {
            RefuseLine(kParticipants, number, field);
            return Next::Stop;
        }
        const QByteArray id = TrimmedRight(FieldText(image.participantId)).toByteArray();
        if (!FlagAccepted(kParticipants, image.deleteFlag)) {
            Write(m_strPath.toLatin1() + "\n Invalid character in Delete flag field for ID " + id +
                  "\n");
            return Next::Stop;
        }
        ParticipantKey key{};
        key.market = source;
        SetFieldText(key.participantId, id);
        ParticipantRecord stored{};
        // Only the result code is used further: it goes on to UpdateParticipantData, so the lookup
        // must come first and use the same key.
        const int16_t found = gLocalDB->GetParticpantInfo(key, &stored);
        if (!GoesOn(found)) {
            Write("\nError in Positioning.Could not open Participant File.Program Aborted.");
            Box("Error in positioning Participant record", kParticipants.caption);
            return Next::Stop;
        }
        // Stricter than GoesOn: here -1 and -2 stop the file as well, while the contract update
        // below lets them pass.
        if (gLocalDB->UpdateParticipantData(key, &image, found, &m_Report) != 0) {
            Write("Error in Updating the  Database of Participant.Program Aborted.");
            Box("Error in Updating the Database", kParticipants.caption);
            return Next::Stop;
        }
        return Next::Line;
    });
}

bool CMasterFileUpload::UploadContractFile() {
    m_strPath = FilePath(kContractFile);
    return LoadFile(kContracts, true, {}, [&](const QByteArray& line, int number) {
        ContractLine image;
        if (const int field = SplitContractLine(line, &image)) {
            RefuseLine(kContracts, number, field);
            return Next::Stop;
        }
        // Read before the flag check so that the report can name the token of a refused line.
        const int32_t token = TextNumber(ContractText(image, ContractColumn::kToken));
        if (!FlagAccepted(kContracts, image.text[ContractColumn::kDeleteFlag])) {
            Write(m_strPath.toLatin1() +
                  "\n Invalid character in Delete flag field. Program Aborted\nToken " +
                  QByteArray::number(token) + "\n");
            return Next::Stop;
        }
        // An asset of another kind is skipped and the file goes on, so it does not count as a
        // failure. A security of kind "2" is stored as an asset first and then falls through to
        // the contract code, which ends in two records for one token.
        if (token <= kMasterFileUploadLastAssetToken) {
            // Only the government securities among the assets are stored, as assets and as
            // contracts of series "GS".
            if (ContractText(image, ContractColumn::kAssetKind) != "2") return Next::Line;
            // The three bytes include the NUL. The change has to be made before
            // UpdateContractData, which is handed this same image.
            std::memcpy(image.text + ContractColumn::kSeries, "GS", 3);
            AssetRecord asset{};
            asset.token = token;
            SetFieldText(asset.name, ContractText(image, ContractColumn::kSymbol));
            asset.updateTime = TextNumber(ContractText(image, ContractColumn::kUpdateTime));
            asset.maturityDate = TextNumber(ContractText(image, ContractColumn::kMaturityDate));
            asset.couponRate = TextDecimal(ContractText(image, ContractColumn::kCouponRate));
            if (!GoesOn(gLocalDB->InitialiseAssetDB(asset, AssetInitMode::kFromMasterFile))) {
                Write("Error in Updating the  Database of Contract for Asset Record.Program "
                      "Aborted.");
                Box("Error in Updating the Database for Asset Record", kContracts.caption);
                return Next::Stop;
            }
        }
        ContractRecord stored{};
        // As with participants, the code found here is passed to the update, and the record read
        // into stored is not looked at.
        const int16_t found = gLocalDB->GetContractInfo(token, &stored);
        if (!GoesOn(found)) {
            Write("\nError in Positioning.Could not open Contrct File.Program Aborted.");
            Write("\nToken " + QByteArray::number(token) + " Not stored in LDB.\n");
            return Next::Stop;
        }
        if (!GoesOn(gLocalDB->UpdateContractData(token, &image, found, &m_Report))) {
            Write("Error in Updating the  Database of Contract.Program Aborted.");
            Box("Error in Updating the Database", kContracts.caption);
            return Next::Stop;
        }
        return Next::Line;
    });
}

bool CMasterFileUpload::UploadSpreadContractFile() {
    m_strPath = FilePath(kSpreadFile);
    // Shared by the preparation of the table and the storing of a line. The line callback returns
    // its Stop directly; the preparation must answer a bool, so it discards the Stop with a comma
    // expression and yields false.
    const auto failed = [&] {
        Write("Error in Updating the  Database of Contract.Program Aborted.");
        Box("Error in Updating the Database", kSpreads.caption);
        return Next::Stop;
    };
    // The table is emptied before the first line is read, so an upload that stops midway leaves it
    // with no more than the lines stored up to then, not with its former content.
    return LoadFile(
        kSpreads, true,
        [&] { return GoesOn(gLocalDB->InitialiseSpdContractInfo()) || (failed(), false); },
        [&](const QByteArray& line, int number) {
            SpreadContractLine image;
            if (const int field = SplitSpreadContractLine(line, &image)) {
                RefuseLine(kSpreads, number, field);
                return Next::Stop;
            }
            if (!FlagAccepted(kSpreads, image.deleteFlag)) return Next::Stop;
            return GoesOn(gLocalDB->RewriteSpdContractInfo(&image)) ? Next::Line : failed();
        });
}

bool CMasterFileUpload::UploadCombContractFile() {
    m_strPath = FilePath(kCombFile);
    const auto failed = [&] {
        Write("Error in Updating the  Database of Contract.Program Aborted.");
        Box("Error in Updating the Database", kCombinations.caption);
        return Next::Stop;
    };
    return LoadFile(
        kCombinations, true,
        [&] { return GoesOn(gLocalDB->InitCrossCurrencyContractInfo()) || (failed(), false); },
        [&](const QByteArray& line, int number) {
            CombContractLine image;
            if (const int field = SplitCombContractLine(line, &image)) {
                RefuseLine(kCombinations, number, field);
                return Next::Stop;
            }
            // Every line is written without a lookup first, since the table was emptied when the
            // header was accepted.
            return GoesOn(gLocalDB->RewriteCrossCurrContractInfo(&image)) ? Next::Line : failed();
        });
}
