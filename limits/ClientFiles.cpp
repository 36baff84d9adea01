#include "limits/ClientFiles.h"

#include "limits/ClientList.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace ClientFiles {
namespace {

// The codes of a refused upload line, per market.
struct UploadCodes {
    int badLine;
    int reservedAccount; // "ACCOUNT", or the member's own id
    int accountShape;    // empty, too long, or not letters and digits
    int nameEmpty;
    int nameShape;
    int participant; // too long, not text, or unknown
    int pan;
    int duplicate;
};
constexpr UploadCodes kCodes[kNumMarkets] = {
    {1535, 810, 16450, 1536, 1536, 542, 16578, 811}, // CM
    {548, 810, 810, 812, 1536, 542, 16578, 811},     // CD
};

bool AllAlphaNumeric(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return gHandler.IsAlphaNumeric(static_cast<unsigned char>(c));
    });
}

QByteArray Padded(QByteArrayView text, int width) {
    QByteArray out = text.toByteArray();
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// The file's path and the file itself are one when both exist and resolve alike.
bool SameFile(const QString& a, const QString& b) {
    const QString first = QFileInfo(zfs::NativePath(a)).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(zfs::NativePath(b)).canonicalFilePath();
}

QByteArray WithoutLineEnd(QByteArray line) {
    if (line.endsWith('\n')) line.chop(1);
    return line;
}

} // namespace

UploadFields SplitUploadLine(QByteArrayView line) {
    UploadFields f;
    f.commas = int(line.count(','));
    if (f.commas < 1 || f.commas > kMaxCommas) {
        f.badlyFormed = true;
        return f;
    }
    QList<QByteArrayView> runs;
    qsizetype from = 0;
    for (int i = 0; i <= f.commas; ++i) {
        const qsizetype comma = line.indexOf(',', from);
        runs.append(line.sliced(from, (comma < 0 ? line.size() : comma) - from));
        from = comma + 1;
    }
    // What follows a fourth comma would be a fifth field.
    if (f.commas == kMaxCommas) {
        if (!TrimmedRight(runs.back()).isEmpty()) {
            f.badlyFormed = true;
            return f;
        }
        runs.removeLast();
    }
    QByteArray* fields[] = {&f.account, &f.name, &f.participant, &f.pan};
    int next = line.startsWith(',') ? 1 : 0;
    for (QByteArrayView run : runs)
        if (!run.isEmpty()) *fields[next++] = run.toByteArray().toUpper();
    return f;
}

int ValidateUploadFields(UploadFields& f, const CClientList& list) {
    const int market = list.Market() == kMarketCM ? kMarketCM : kMarketCD;
    const UploadCodes& code = kCodes[market];
    if (f.badlyFormed) return code.badLine;
    for (QByteArray* field : {&f.account, &f.name, &f.participant, &f.pan})
        *field = TrimmedRight(*field).toByteArray();
    if (f.account == StringTable::Load(IDS_ACCOUNT_PLACEHOLDER) || f.account == list.MemberId())
        return code.reservedAccount;
    if (f.account.isEmpty() || f.account.size() > kAccountWidth || !AllAlphaNumeric(f.account))
        return code.accountShape;
    if (f.name.isEmpty()) return code.nameEmpty;
    f.name.truncate(kNameWidth);
    if (!AllAlphaNumeric(f.name)) return code.nameShape;
    if (f.participant.size() > kParticipantWidth) return code.participant;
    if (f.pan.size() > kPanWidth || !AllAlphaNumeric(f.pan)) return code.pan;
    if (list.Exists(f.account) == CClientList::kExists) return code.duplicate;
    // A participant id that is not plain text could be found under its leading part and
    // stored cut short: it is refused as unknown.
    if (!f.participant.isEmpty() &&
        (!AllAlphaNumeric(f.participant) || !list.ParticipantKnown(f.participant)))
        return code.participant;
    return 0;
}

QString ErrorFileName(const QString& uploadFile) {
    const qsizetype nameStart = std::max(uploadFile.lastIndexOf(QLatin1Char('\\')),
                                         uploadFile.lastIndexOf(QLatin1Char('/'))) +
                                1;
    const qsizetype dot = uploadFile.lastIndexOf(QLatin1Char('.'));
    return (dot >= nameStart ? uploadFile.left(dot) : uploadFile) + QStringLiteral(".out");
}

UploadResult UploadClientFile(const QString& path, const CClientList& list) {
    UploadResult result;
    // Beside a file the user chose, the error file is the user's too.
    result.errorFile = zfs::UserPath(ErrorFileName(path));
    if (zfs::FindFile(path) != zfs::ERROR_SUCCESS || QFileInfo(zfs::NativePath(path)).isDir()) {
        result.status = UploadResult::NoFile;
        return result;
    }
    // An error file that is the upload file itself would replace it.
    if (SameFile(path, result.errorFile)) {
        result.status = UploadResult::ErrorFileFailed;
        return result;
    }
    zfs::TextFile upload;
    if (upload.open(path, zfs::TextFile::Mode::Read) != zfs::ERROR_SUCCESS) {
        result.status = UploadResult::UploadFileFailed;
        return result;
    }
    QByteArray read;
    if (!upload.readLine(&read)) {
        result.status = UploadResult::BlankFile;
        return result;
    }
    std::vector<QByteArray> lines;
    do {
        lines.push_back(WithoutLineEnd(read));
    } while (upload.readLine(&read));
    // Each line checked (against the clients stored before it too) and its client added; the
    // error file's text gathered.
    const auto store = [&lines, &list](UploadResult& stored, QByteArray& errorText) {
        for (const QByteArray& line : lines) {
            ++stored.lines;
            UploadFields fields = SplitUploadLine(line);
            if (const int code = ValidateUploadFields(fields, list)) {
                errorText += line + (fields.commas < kMaxCommas ? "," : "") +
                             QByteArray::number(code) + '\n';
                continue;
            }
            const ClientRecord client =
                list.Record(fields.account, fields.name, fields.participant, fields.pan);
            if (list.Add(client) != 0) continue;
            errorText += line + '\n';
            ++stored.added;
        }
    };
    // The file's clients in one transaction: one commit for the file instead of one for each
    // client. When it cannot begin or its commit fails (the engine then undoes every add of
    // it), each client is added in a write of its own, as many as those writes keep.
    UploadResult stored = result;
    QByteArray errorText;
    bool batched = list.BeginBatch() == 0;
    if (batched) {
        store(stored, errorText);
        batched = list.EndBatch() == 0;
    }
    if (!batched) {
        stored = result;
        errorText.clear();
        store(stored, errorText);
    }
    // The lines' outcomes replace the error file whole; one that cannot be written keeps the
    // last one and is told, the clients added staying added.
    if (zfs::WriteWholeTextFile(result.errorFile, errorText) != zfs::ERROR_SUCCESS)
        stored.status = UploadResult::ErrorFileFailed;
    return stored;
}

bool SaveClientsToFile(const QString& path, const CClientList& list) {
    // The user's file is replaced whole, and only by clients: with none to save (or a failed
    // search, or write) it stays as it was.
    std::vector<ClientRecord> clients;
    if (list.Search({}, {}, {}, {}, clients) != 0 || clients.empty()) return false;
    QByteArray text;
    for (const ClientRecord& c : clients)
        text += Padded(FieldText(c.accountNumber), kAccountWidth) + ',' +
                Padded(FieldText(c.clientName), kNameWidth) + ',' +
                Padded(FieldText(c.participantId), kParticipantWidth) + ',' +
                Padded(FieldText(c.pan), kPanWidth) + ",\r\n";
    return zfs::WriteWholeFile(path, text) == zfs::ERROR_SUCCESS;
}

QString BackupFileName(const CClientList& list) {
    return gHandler.GetPath(list.Market(), DataPaths::kDatabaseBackup) + QStringLiteral("\\CL") +
           QString::fromLatin1(list.MemberId()) + QStringLiteral(".dat");
}

bool WriteBackupFile(const CClientList& list) {
    std::vector<ClientRecord> clients;
    QByteArray records;
    if (list.Search({}, {}, {}, {}, clients) == 0)
        for (const ClientRecord& c : clients)
            records += Padded(FieldText(c.accountNumber), kAccountWidth) +
                       Padded(FieldText(c.clientName), kNameWidth) +
                       Padded(FieldText(c.participantId), kParticipantWidth) + ' ';
    // Replaced whole: a write that fails keeps the last backup, read-only as it was. The backup
    // folder is made on the first write of a new set-up.
    const QString path = BackupFileName(list);
    if (zfs::CreateFolders(gHandler.GetPath(list.Market(), DataPaths::kDatabaseBackup)) !=
            zfs::ERROR_SUCCESS ||
        zfs::WriteWholeFile(path, records) != zfs::ERROR_SUCCESS)
        return false;
    zfs::MakeReadOnly(path);
    return true;
}

} // namespace ClientFiles
