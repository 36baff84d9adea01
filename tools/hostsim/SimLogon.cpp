/*
 * Plays the host's part in a logon, working from tables that Parse fills out of script lines.
 * Answer reads the request code from the header and either builds a short reply or passes the
 * request to SignOn, SystemInfo or DbUpdate. A successful SignOn stores the time and the station's
 * address, and SystemInfo computes its address check from both, so a sign-on has to come before a
 * system information request. Contract messages are built from an index alone, which lets tests
 * and the logon stream produce the same bytes. Replies leave through a callback, in the order they
 * are made.
 */
#include "tools/hostsim/SimLogon.h"

#include "tools/hostsim/SimWire.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

namespace {

// 1980-01-01 00:00 UTC is 315532800; this is 19800 seconds less, the same midnight in a zone 5:30
// ahead of UTC.
constexpr qint64 kHostEpochUnix = 315513000; // a Unix time is host time plus this
constexpr int kHeader = 40;
constexpr int kFirstToken = 1001;
// The futures' expiries: twenty years of months, JAN2027 to DEC2046, within the host's times; a
// longer list (a benchmark's) comes round to JAN2027 again, a second later.
constexpr int kFutureMonths = 240;
// Written into each contract update, so the script's asset line with token 1 is the one the
// contracts refer to.
constexpr int kAssetToken = 1;

using SimWire::Get16;
using SimWire::Get32;
using SimWire::Put16;
using SimWire::Put32;

// Latin-1 has one byte per character, so a width counted in characters is also the field's width
// in bytes.
void PutString(QByteArray& m, int at, int width, const QString& text) {
    SimWire::PutText(m, at, width, text.toLatin1());
}
QString StringAt(const QByteArray& m, int at, int width) {
    return QString::fromLatin1(SimWire::Text(m, at, width));
}

// A message of `size` bytes with its header filled, blanks in its two characters.
QByteArray LogonMessage(int code, int size, qint32 hostTime, int error = 0) {
    QByteArray m = SimWire::Message(code, size, hostTime, error);
    m[8] = m[9] = ' ';
    return m;
}

// Midnight of a date in host time: 1980-01-02 gives 86400. The 32-bit result holds dates up to
// January 2048.
qint32 HostDay(const QDate& date) {
    return qint32(QDate(1980, 1, 1).daysTo(date) * 86400);
}

// The reflected CRC-32 the work station seeds with the sign-on time.
quint32 AddressCheck(const QByteArray& text, quint32 seed) {
    // The seed stands where the usual CRC-32 starts from all ones, and the result is not inverted
    // at the end, so a library CRC-32 gives another value. An empty text returns the seed itself.
    quint32 value = seed;
    for (const char ch : text) {
        quint32 c = (value ^ uchar(ch)) & 0xFF;
        // Works out for one byte what a table of 256 entries would hold.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        value = (value >> 8) ^ c;
    }
    return value;
}

// Cuts a script line into words. A quoted run is one word without its quotes, so participant P1
// "Demo One" gives three words. The quoted form is tried first; otherwise the blank inside the
// quotes would split the name.
QStringList Split(const QString& line) {
    QStringList parts;
    static const QRegularExpression word(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    for (auto it = word.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Asks whether the quoted group took part, not whether it is empty, so that "" counts as
        // an empty word and the word count of the line stays right.
        parts << (m.hasCaptured(1) ? m.captured(1) : m.captured(2));
    }
    return parts;
}

} // namespace

bool SimLogon::LoadFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = path + QStringLiteral(": cannot be read");
        return false;
    }
    return Parse(QString::fromUtf8(file.readAll()), path, error);
}

// Stops at the first bad line and returns false; what the lines before it set stays in place. A
// second call adds to the lists, while a repeated user id, member, contracts or options line
// replaces the earlier one.
bool SimLogon::Parse(const QString& text, const QString& source, QString* error) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const QStringList p = Split(line);
        const QString& key = p[0];
        // Lines are counted from 1 in the message, and the caller may pass a null error to do
        // without it.
        auto bad = [&] {
            if (error) *error = QStringLiteral("%1:%2: %3").arg(source).arg(n + 1).arg(line);
            return false;
        };
        // The number of words is part of each match, so a known key with a word too many or too
        // few falls through to the final refusal.
        if (key == QLatin1String("user") && p.size() == 6) {
            m_users[p[1].toInt()] =
                User{p[2], p[3], p[4].toInt(), p[5], QStringLiteral("User ") + p[1]};
        } else if (key == QLatin1String("member") && p.size() == 3) {
            bool ok = false;
            m_categories[p[1]] = p[2].toInt(&ok);
            if (!ok) return bad();
        } else if (key == QLatin1String("contracts") && p.size() == 2) {
            m_contracts = p[1].toInt();
        } else if (key == QLatin1String("options") && p.size() == 5) {
            bool ok[4] = {};
            m_options = {p[1].toInt(&ok[0]), p[2].toInt(&ok[1]), p[3].toInt(&ok[2]),
                         p[4].toInt(&ok[3])};
            // Zero expiries or strikes are allowed and mean no options. The lowest strike and the
            // step must be positive, which starts strikes above zero and clear of -1, the value
            // that marks a future.
            if (!(ok[0] && ok[1] && ok[2] && ok[3]) || m_options.expiries < 0 ||
                m_options.strikes < 0 || m_options.lowest <= 0 || m_options.step <= 0)
                return bad();
        } else if (key == QLatin1String("participant") && p.size() == 3) {
            m_participants.append({p[1], p[2]});
        } else if (key == QLatin1String("instrument") && p.size() == 4) {
            m_instruments.append({p[1].toInt(), p[2], p[3]});
        } else if (key == QLatin1String("asset") && p.size() == 5) {
            m_assets.append({p[1].toInt(), p[2], p[3].toInt(), p[4].toInt()});
        } else if (key == QLatin1String("bcastmap") && p.size() == 4) {
            m_map.append({p[1], p[2], p[3].toInt()});
        } else if (key == QLatin1String("holiday") && p.size() == 2) {
            const QDate d = QDate::fromString(p[1], Qt::ISODate);
            // A date that the calendar lacks, such as 2027-02-30, is refused here as well as text
            // in another form.
            if (!d.isValid()) return bad();
            m_holidays.append(d);
        } else if (key == QLatin1String("station") && p.size() == 2) {
            m_stations.append(p[1]);
        } else {
            return bad();
        }
    }
    return true;
}

// The state becomes "new" whatever it was, so SignOn then refuses the user until a request carries
// a new password as well as this one.
bool SimLogon::ResetPassword(int userId, const QString& password) {
    const auto it = m_users.find(userId);
    if (it == m_users.end()) return false;
    it->password = password;
    it->state = QStringLiteral("new");
    return true;
}

bool SimLogon::Unlock(int userId) {
    const auto it = m_users.find(userId);
    if (it == m_users.end() || it->state != QLatin1String("locked")) return false;
    it->state = QStringLiteral("active");
    return true;
}

// Without users nothing is handled, whatever the code. The cases must stay the same as those in
// Answer, which sends nothing for a code it does not list.
bool SimLogon::Handles(int code) const {
    if (m_users.isEmpty()) return false;
    switch (code) {
    case 2300:
    case 1600:
    case 7300:
    case 1110:
    case 5133:
    case 5326:
        return true;
    default:
        return false;
    }
}

qint32 SimLogon::Now() const {
    return m_fixedTime ? m_fixedTime : CurrentHostTime();
}

qint32 SimLogon::CurrentHostTime() {
    return qint32(QDateTime::currentSecsSinceEpoch() - kHostEpochUnix);
}

// The error goes in the header and the text in 128 bytes from offset 54, under the code of the
// reply the request would otherwise have had.
QByteArray SimLogon::Rejection(int replyCode, int error, const char* text) const {
    QByteArray m = LogonMessage(replyCode, 54 + 128, Now(), error);
    PutString(m, 54, 128, QLatin1String(text));
    return m;
}

void SimLogon::Answer(const QByteArray& request, const Reply& reply) {
    // The code is read at offset 10, so a request without a whole header is dropped with no reply.
    if (request.size() < kHeader) return;
    const auto all = [&reply](const QList<QByteArray>& replies) {
        for (const QByteArray& m : replies)
            reply(m);
    };
    switch (Get16(request, 10)) {
    case 2300:
        all(SignOn(request));
        return;
    case 1600:
        all(SystemInfo(request));
        return;
    case 7300:
        DbUpdate(request, reply);
        return;
    case 1110: {
        // Two records of 22 bytes follow the count, making 86 bytes. The first has its fields at
        // 42, 44 and 60, the second at 64, 66 and 82.
        QByteArray m = LogonMessage(1111, 42 + 2 * 22, Now());
        Put16(m, 40, 2);
        for (int i = 0; i < 2; ++i) {
            Put16(m, 42 + 22 * i, i + 1);
            PutString(m, 44 + 22 * i, 15, i ? QStringLiteral("SPREAD") : QStringLiteral("REGULAR"));
            Put32(m, 60 + 22 * i, 100000 * (i + 1));
        }
        reply(m);
        return;
    }
    case 5133: {
        QByteArray m = LogonMessage(5134, 66, Now());
        // The value at offset 46 is echoed to the station; a request that ends before byte 50 gets
        // 0.
        Put32(m, 46, request.size() >= 50 ? Get32(request, 46) : 0);
        reply(m);
        return;
    }
    case 5326: {
        // Six bytes per holiday, of which the date fills the first four. With no holidays the
        // reply is still sent, 42 bytes long with a count of 0.
        QByteArray m = LogonMessage(5327, 42 + 6 * int(m_holidays.size()), Now());
        Put16(m, 40, int(m_holidays.size()));
        for (int i = 0; i < m_holidays.size(); ++i)
            Put32(m, 42 + 6 * i, HostDay(m_holidays[i]));
        reply(m);
        return;
    }
    default:
        return;
    }
}

// The order of the checks matters: the password is compared before the state, so a wrong one gets
// the same answer for a locked user as for an unknown one. The time and address of the session are
// set only after the last check, so a refusal leaves those of the previous sign-on.
QList<QByteArray> SimLogon::SignOn(const QByteArray& request) {
    if (request.size() < 214) return {Rejection(2301, kWrongPassword, "Invalid sign-on request.")};
    const int userId = Get32(request, 40);
    const QString password = StringAt(request, 44, 8);
    const QString newPassword = StringAt(request, 52, 8);
    const auto it = m_users.find(userId);
    if (it == m_users.end() || it->member != StringAt(request, 90, 5) || it->password != password)
        return {Rejection(2301, kWrongPassword,
                          "Invalid User Id or Password. Please enter them again.")};
    // An empty list means no reply at all; the flag tells the caller why, through TakeSilent here
    // and TakeClose below.
    if (it->state == QLatin1String("silent")) {
        m_silent = true;
        return {};
    }
    if (it->state == QLatin1String("drop")) {
        m_close = true;
        return {};
    }
    if (it->state == QLatin1String("locked"))
        return {Rejection(2301, kUserLocked, "User is locked. Please call the exchange.")};
    // Any user who passed the checks above may change his password, not just one in state "new".
    // It comes after the lock check, so a locked user cannot change his.
    if (!newPassword.isEmpty()) {
        it->password = newPassword;
        it->state = QStringLiteral("active");
    } else if (it->state == QLatin1String("new")) {
        return {Rejection(2301, kNewPasswordRequired,
                          "Password has expired. Please enter a new password.")};
    }
    m_userId = userId;
    // Kept because it seeds the address check. The same value is stamped on the reply below, not a
    // second reading of the clock, so that both sides use one seed.
    m_signOnTime = Now();
    m_address = request.mid(168, 14);
    // The padding has to go, or a station address shorter than 14 characters would not match by
    // its start.
    while (m_address.endsWith(' '))
        m_address.chop(1);
    // The sign-on names the station by the start of its address; the check is over all of it.
    for (const QString& station : m_stations) {
        // The first station in script order wins. If none matches, the address stays as the
        // request gave it.
        if (!station.toLatin1().startsWith(m_address)) continue;
        m_address = station.toLatin1();
        break;
    }
    it->address = m_address;

    QByteArray m = LogonMessage(2301, 214, m_signOnTime);
    Put32(m, 40, userId);
    PutString(m, 60, 26, it->name);
    PutString(m, 90, 5, it->member);
    Put16(m, 96, kBranch);
    // The exchange's day, which ends its day orders: a station that signs on to a new day
    // starts it afresh. Host time counts in the exchange's zone, so its day is whole days of it.
    Put32(m, 102, m_signOnTime - m_signOnTime % 86400);
    PutString(m, 107, 50, QLatin1String(kMemberName));
    Put16(m, 158, it->type);
    m[184] = char(0xF0); // the member may trade in each of the four markets
    // A member without a line in the script gets category 0.
    Put16(m, 186, m_categories.value(it->member));
    m[188] = 'A'; // an active member
    PutString(m, 189, 25, QStringLiteral("Demo Broker"));
    return {m};
}

QList<QByteArray> SimLogon::SystemInfo(const QByteArray& request) {
    if (request.size() < 218) return {};
    // The check arrives in header bytes 4 to 7, lowest byte first: 78 56 34 12 is 0x12345678. The
    // uchar casts keep bytes of 0x80 and above from being extended with sign bits.
    const quint32 check = quint32(uchar(request[4])) | (quint32(uchar(request[5])) << 8) |
                          (quint32(uchar(request[6])) << 16) | (quint32(uchar(request[7])) << 24);
    // Matches only if the station used the sign-on reply's time as seed and its whole address as
    // text.
    if (check != AddressCheck(m_address, quint32(m_signOnTime)))
        return {Rejection(1601, kAddressCheckFailed, "Address check failed. Sign on again.")};
    QByteArray m = LogonMessage(1601, 106, Now());
    for (int i = 0; i < 4; ++i)
        Put16(m, 40 + 2 * i, 1); // open
    // The normal market's exercise and position-liquidation sessions are open too.
    Put16(m, 48, 1);
    Put16(m, 56, 1);
    Put32(m, 66, 1);
    Put16(m, 100, 2); // market-watch refresh: every 2 seconds
    // The exchange's interest rate in units of 0.0001 (hundredths of a percent): 6.5 %.
    Put32(m, 102, 650);
    return {m};
}

QDate SimLogon::Contract::ExpiryDate() const {
    // Index 0 is 2027-01-01, 239 is 2046-12-01 and 240 is 2027-01-01 again.
    return QDate(2027, 1, 1).addMonths(index % kFutureMonths);
}

qint32 SimLogon::Contract::Expiry() const {
    // 52200 seconds is 14:30. Index 240 falls on the day of index 0 but at 14:30:01, which keeps
    // the two futures apart. An option has the index of its future and so the same expiry.
    return HostDay(ExpiryDate()) + 52200 + index / kFutureMonths; // distinct per contract
}

qint32 SimLogon::Contract::ValueDate() const {
    // Settled two weekdays after its last trading day.
    QDate day = ExpiryDate();
    // The day moves on before it is tested, so the expiry itself is not counted. From Friday
    // 2027-01-01 the weekend is passed over, Monday counts one and Tuesday 2027-01-05 is the
    // result. The script's holidays play no part.
    for (int weekdays = 0; weekdays < 2;)
        if (day = day.addDays(1); day.dayOfWeek() <= 5) ++weekdays;
    return HostDay(day) + 52200;
}

SimLogon::Contract SimLogon::Future(int index) {
    return Contract{kFirstToken + index, index};
}

QList<SimLogon::Contract> SimLogon::Contracts() const {
    QList<Contract> contracts;
    for (int i = 0; i < m_contracts; ++i)
        contracts.append(Future(i));
    // Option tokens depend on position alone, so the order of these loops must hold. With 3
    // futures and options 2 2, the first expiry has calls 1004 and 1005 and puts 1006 and 1007,
    // and the second starts at 1008.
    qint32 token = kFirstToken + m_contracts;
    for (int e = 0; e < m_options.expiries; ++e)
        for (const char* type : {"CE", "PE"})
            for (int k = 0; k < m_options.strikes; ++k)
                contracts.append(Contract{token++, e, m_options.lowest + k * m_options.step, type});
    return contracts;
}

QByteArray SimLogon::ContractUpdate(int index, qint32 hostTime) {
    return ContractUpdate(Future(index), hostTime);
}

// Fills what futures and options share, then returns early for a future. An option goes on to
// overwrite the price band and add its exercise dates, so those lines must stay after the common
// ones.
QByteArray SimLogon::ContractUpdate(const Contract& c, qint32 hostTime) {
    QByteArray m = LogonMessage(7305, 298, hostTime);
    Put32(m, 40, c.token);
    PutString(m, 44, 6, QLatin1String(c.Instrument()));
    PutString(m, 50, 10, QStringLiteral("USDINR"));
    PutString(m, 60, 2, QStringLiteral("XX"));
    Put32(m, 62, c.Expiry());
    Put32(m, 66, c.strike);
    PutString(m, 70, 2, QLatin1String(c.optionType));
    for (int n = 0; n < 4; ++n) {
        m[104 + 4 * n] = char(0x80);
        Put16(m, 106 + 4 * n, 1);
    }
    // What an order for the contract is checked against: the issued capital (a double), the
    // quantity from which an order waits for the dealer's confirmation (one lot: every order),
    // the freeze quantity, the lot sizes, the tick, the price band (50 to 150) and the
    // eligibility for both special terms.
    SimWire::PutDouble(m, 76, 1e12);
    Put32(m, 84, 1000);
    Put32(m, 88, 10000000);
    // Its dates: the value (settlement) date and the last trading day, its expiry.
    Put32(m, 126, c.ValueDate());
    Put32(m, 130, c.Expiry());
    Put32(m, 138, 1000);  // contract value: the minimum lot
    Put32(m, 142, 1);     // regular lot
    Put32(m, 146, 25000); // tick size
    Put32(m, 192, 500000000);
    Put32(m, 196, 1500000000);
    m[212] = char(0x60);
    Put32(m, 250, kAssetToken);
    // Between a day and one second before hostTime, so it is never later than the message, and
    // neighbouring futures differ by a second.
    Put32(m, 264, hostTime - 86400 + c.index % 86400); // the update time
    m[268] = 'N';
    Put32(m, 294, Contract::kMultiplier);
    if (!c.IsOption()) {
        PutString(m, 150, 25, QStringLiteral("USDINR FUT %1").arg(c.index));
        return m;
    }
    // A premium's band: from a tick to 10.0000.
    Put32(m, 192, 25000);
    Put32(m, 196, 100000000);
    // It may be exercised, or not, in the year up to its expiry.
    const qint32 expiry = HostDay(c.ExpiryDate());
    // Both ends are midnights, unlike the expiry at offset 62, which is at 14:30.
    Put32(m, 222, expiry - 365 * 86400);
    Put32(m, 226, expiry);
    m[263] = char(0xC0);
    // Index 0 with strike 850000000 reads "USDINR 0 85.00 CE". Two decimals are shown, so strikes
    // less than 100000 units apart can share a name.
    PutString(m, 150, 25,
              QStringLiteral("USDINR %1 %2 %3")
                  .arg(c.index)
                  .arg(c.strike / 1e7, 0, 'f', 2)
                  .arg(QLatin1String(c.optionType)));
    return m;
}

// Streams the tables between a 7307 and a 7308. The callback runs inside loops over the member
// lists, so it must not change them, for instance by parsing another script.
void SimLogon::DbUpdate(const QByteArray& request, const Reply& reply) {
    if (request.size() < 82) return;
    // Read once, so that all messages of a long stream carry the same time.
    const qint32 now = Now();
    reply(LogonMessage(7307, 40, now));
    // What the work station holds already is not sent again.
    const bool haveContracts = Get32(request, 40) != 0;
    // A value other than zero leaves out that whole table, not just its older entries. Assets and
    // the broadcast map have no such test and are sent each time.
    const bool haveParticipants = Get32(request, 44) != 0;
    const bool haveInstruments = Get32(request, 48) != 0;
    if (!haveInstruments) {
        for (const Instrument& i : m_instruments) {
            QByteArray u = LogonMessage(7324, 79, now);
            Put16(u, 40, i.id);
            PutString(u, 42, 6, i.name);
            PutString(u, 48, 26, i.description);
            Put32(u, 74, now - 86400);
            u[78] = 'N';
            reply(u);
        }
    }
    if (!haveParticipants) {
        for (const Participant& p : m_participants) {
            QByteArray u = LogonMessage(7306, 83, now);
            PutString(u, 40, 12, p.id);
            PutString(u, 52, 25, p.name);
            u[77] = 'A';
            Put32(u, 78, now - 86400);
            u[82] = 'N';
            reply(u);
        }
    }
    // Assets before the contracts that name them.
    QByteArray a = LogonMessage(7325, 42 + 26 * int(m_assets.size()), now);
    // All assets travel in one message, where instruments, participants and contracts have one
    // each. With no assets it still goes out with a count of 0.
    Put16(a, 40, int(m_assets.size()));
    for (int i = 0; i < m_assets.size(); ++i) {
        // Records are 26 bytes apart: 42, 68, 94. The volatility in them is 0 for an asset whose
        // SetVolatility was not called before the stream.
        const int at = 42 + 26 * i;
        PutString(a, at, 10, m_assets[i].name);
        PutString(a, at + 10, 2, QString::number(m_assets[i].decimals));
        // The exchange's volatility of the asset, and no foreign interest rate.
        Put32(a, at + 12, m_volatility.value(m_assets[i].token));
        Put32(a, at + 16, m_assets[i].token);
        Put32(a, at + 20, m_assets[i].multiplier);
        Put16(a, at + 24, 0);
    }
    reply(a);
    if (!haveContracts)
        for (const Contract& c : Contracts())
            reply(ContractUpdate(c, now));
    QByteArray b = LogonMessage(7326, 42 + 42 * int(m_map.size()), now);
    Put16(b, 40, int(m_map.size()));
    for (int i = 0; i < m_map.size(); ++i) {
        // Records are 42 bytes, as long as the header and count before them, so they start at 42,
        // 84 and 126.
        const int at = 42 + 42 * i;
        PutString(b, at, 26, m_map[i].broadcastName);
        PutString(b, at + 26, 10, m_map[i].indexName);
        b[at + 36] = 'I';
        Put32(b, at + 38, m_map[i].value);
    }
    reply(b);
    // Has to go last, since it closes what the 7307 opened.
    reply(LogonMessage(7308, 40, now));
}
