// The conversion of free comma-separated order files into the normal offline order layout:
// twelve fields in any widths become the fixed columns of an order line, with the fixed
// values of a regular-lot day order; a field that does not fit is marked with its code.

#include "offline/OfflineOrderFile.h"

#include "orders/OrderLauncher.h"
#include "orders/OrderSession.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/UserTypes.h"

#include <algorithm>

using namespace offline;

namespace {

constexpr int kFieldCount = 12;
constexpr int kFirstOptionId = 1001;
constexpr int kMemberChars = 5;

// Codes of a line as a whole and of the pro/client field's value.
constexpr int kEmptyLine = 22012;     // nothing but commas and blanks, or too few commas
constexpr int kTooManyFields = 22013; // more than eleven commas
constexpr int kProCliValue = 22009;
constexpr int kProWithAccount = 22010;

// A field: its longest text, its codes when too long and when empty, and its column.
struct Field {
    int longest;
    int tooLong;
    int empty;
    Column column;
};
enum FieldIndex {
    kSide,
    kInstrument,
    kSymbol,
    kExpiry,
    kStrike,
    kOptionType,
    kPrice,
    kBasketQuantity,
    kBasketProCli,
    kBasketParticipant,
    kBasketAccount,
    kBasketOrderTypeFlag
};
constexpr Field kFields[kFieldCount] = {
    {1, 22014, 22000, col::kSide},     {6, 22015, 22001, col::kInstrument},
    {10, 22016, 22002, col::kSymbol},  {9, 22017, 22003, col::kExpiry},
    {11, 22018, 22004, col::kStrike},  {2, 22019, 22005, col::kOptionType},
    {12, 22020, 22006, col::kPrice},   {9, 22021, 22007, col::kQuantity},
    {1, 22009, 22008, col::kProCli},   {12, 22022, 22024, col::kParticipant},
    {10, 22023, 22011, col::kAccount}, {1, 22026, 22025, col::kOrderTypeFlag}};

// One input line as an order line and the first code it failed with (0 none).
QByteArray ConvertLine(QByteArrayView text, int& error) {
    error = 0;
    const auto fail = [&](int code) {
        if (!error) error = code;
    };
    QByteArray rest = text.toByteArray();
    rest.replace(',', "").replace('\r', "").replace('\n', "");
    if (rest.trimmed().isEmpty()) fail(kEmptyLine);
    const qsizetype commas = std::count(text.begin(), text.end(), ',');
    if (commas < kFieldCount - 1) fail(kEmptyLine);
    if (commas > kFieldCount - 1) fail(kTooManyFields);

    QByteArray values[kFieldCount];
    qsizetype pos = 0;
    for (int i = 0; i < kFieldCount && pos <= text.size(); ++i) {
        const qsizetype comma = i + 1 < kFieldCount ? text.indexOf(',', pos) : -1;
        const qsizetype end = comma < 0 ? text.size() : comma;
        values[i] = text.sliced(pos, end - pos).toByteArray().trimmed();
        pos = end + 1;
    }

    QByteArray line = BlankLine(kOrderLayout);
    SetColumn(line, col::kKind, "1");
    line[col::kOpenClose.start] = 'O';
    line[col::kCoverUncover.start] = 'U';
    SetColumn(line, col::kBook, "1");
    line[col::kMarketIfTouched.start] = '0';
    SetColumn(line, col::kValidity, "1");

    const bool option = gHandler.LookupInstrumentId(values[kInstrument]) >= kFirstOptionId;
    const bool pro = values[kBasketProCli] == "1";
    const bool client = values[kBasketProCli] == "2";
    const QByteArray memberId = OrderSession::MemberId(kMarketCD);
    const QByteArrayView member = TrimmedRight(memberId);
    const QByteArray memberPrefix =
        member.first(std::min<qsizetype>(kMemberChars, member.size())).toByteArray();
    for (int i = 0; i < kFieldCount; ++i) {
        const Field& f = kFields[i];
        const QByteArray& value = values[i];
        if (value.size() > f.longest) fail(f.tooLong);
        // A PRO line carries no account and trades for the member itself.
        if (value.size() <= f.longest && !(i == kBasketAccount && pro))
            SetColumn(line, f.column, value);
        if (i == kBasketParticipant && pro) SetColumn(line, f.column, memberPrefix);
        bool mandatory = true;
        if (i == kStrike || i == kOptionType) mandatory = option;
        if (i == kBasketParticipant || i == kBasketAccount) mandatory = client;
        if (value.isEmpty() && mandatory) fail(f.empty);
        if (i == kBasketProCli && !value.isEmpty() && !pro && !client) fail(kProCliValue);
        if (i == kBasketAccount && pro && !value.isEmpty()) fail(kProWithAccount);
    }
    if (error) SetColumn(line, col::kStatus, ErrorMark(error));
    return line;
}

} // namespace

QString COfflnOrderFile::ConvertedFileName(const QString& path) {
    QString name = path.mid(std::max(path.lastIndexOf('\\'), path.lastIndexOf('/')) + 1);
    const qsizetype point = name.lastIndexOf('.');
    if (point >= 0) name.truncate(point);
    return name + QStringLiteral("_conv.txt");
}

int COfflnOrderFile::ConvertFile(const QString& path, int& count) {
    count = 0;
    zfs::TextFile input;
    if (input.open(path, zfs::TextFile::Mode::Update) != 0) return 1;
    std::vector<QByteArray> kept;
    QByteArray output;
    bool failed = false;
    QByteArray text;
    while (input.readLine(&text)) {
        if (text.endsWith('\n')) text.chop(1);
        int error = 0;
        output += ConvertLine(text, error);
        failed = failed || error != 0;
        kept.push_back(text + '\n');
    }
    // The output holds the lines byte for byte, each with its one CR LF.
    if (!kept.empty() &&
        zfs::WriteWholeFile(QStringLiteral(".\\") + ConvertedFileName(path), output) != 0)
        return 1;
    // The input keeps its lines, each now ending in CR LF, replaced whole.
    input.close();
    if (!ReplaceWithLines(path, kept)) return 1;
    count = int(kept.size());
    m_strResultFile = path;
    win::MessageBox(
        0, QLatin1String(failed ? "Error in some of Record Fields" : "File Conversion complete"),
        QLatin1String(COrderLauncher::kMessageCaption), win::MB_OK);
    return 0;
}
