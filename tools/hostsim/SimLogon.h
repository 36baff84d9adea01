#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// The exchange's side of the logon conversation, read from a logon script: the users it knows
// (id, member, password, user type, state), the contracts, participants, instruments, assets,
// broadcast-map entries and holidays it streams while a session is opened. It answers the
// logon requests (2300, 2310, 1600, 7300, 1110, 5133, 5326) with complete host messages in
// wire order; other codes are not its business.
//
// Script lines (blank lines and '#' comments are skipped; names with blanks in double quotes):
//   user <id> <member> <password> <user type> <active|new|locked|silent|drop>
//                                     silent: its sign-on is never answered; drop: the
//                                     connection is closed on its sign-on
//   contracts <count>                 futures of USDINR, one per month, tokens from 1001
//   options <expiries> <strikes> <lowest strike> <strike step>
//                                     options of USDINR on the first futures' expiries: for
//                                     each expiry the calls, then the puts, of that many
//                                     strikes (host units), tokens following the futures';
//                                     each may be exercised, or not, in the year to its expiry
//   participant <id> "<name>"
//   instrument <id> <name> "<description>"
//   asset <token> <name> <decimals> <multiplier>
//   bcastmap "<broadcast name>" <index name> <value>
//   holiday <yyyy-mm-dd>
//   station "<address>"               a work station's whole address: a sign-on carries only
//                                     its first 14 characters, and the address check of the
//                                     station's 1600 is made over the whole of it
class SimLogon {
public:
    // Error codes and texts of the simulated host's refusals.
    static constexpr int kWrongPassword = 16004;
    static constexpr int kUserLocked = 16014;
    static constexpr int kAddressCheckFailed = 16030;
    static constexpr int kNewPasswordRequired = 16053;

    bool LoadFile(const QString& path, QString* error);
    bool Parse(const QString& text, const QString& source, QString* error);

    bool Handles(int code) const;
    // Takes the replies of an answer, one at a time, in the order they go out.
    using Reply = std::function<void(const QByteArray&)>;
    // The replies to a request (its header in wire order), each handed over as it is made, so
    // that a long stream goes out while the rest is still being made.
    void Answer(const QByteArray& request, const Reply& reply);

    // Whether the latest answer asked for the connection to be closed, or for no invitation to
    // follow it; each is cleared as it is read.
    bool TakeClose() { return std::exchange(m_close, false); }
    bool TakeSilent() { return std::exchange(m_silent, false); }

    // The host time the simulator stamps on its replies (tests may fix it).
    void SetHostTime(qint32 hostTime) { m_fixedTime = hostTime; }
    qint32 Now() const;
    // The host time of the moment: seconds since 1980-01-01 in the exchange's zone.
    static qint32 CurrentHostTime();
    int ContractCount() const { return m_contracts; }
    // The password a user has now (changed by a sign-on with a new password).
    QString Password(int userId) const { return m_users.value(userId).password; }

    // The replies one contract update is made of, for tests and benchmarks.
    static QByteArray ContractUpdate(int index, qint32 hostTime);
    // The update of an option of the series of the future at `index`: its token, strike (host
    // units) and type ("CE" or "PE").
    static QByteArray OptionUpdate(int index, qint32 token, qint32 strike, const char* type,
                                   qint32 hostTime);
    int OptionCount() const { return 2 * m_options.expiries * m_options.strikes; }

private:
    struct User {
        QString member;
        QString password;
        int type = 0;
        QString state;
        QString name;
    };
    struct Participant {
        QString id, name;
    };
    struct Instrument {
        int id = 0;
        QString name, description;
    };
    struct Asset {
        int token = 0;
        QString name;
        int decimals = 0;
        int multiplier = 0;
    };
    struct MapEntry {
        QString broadcastName, indexName;
        int value = 0;
    };

    QList<QByteArray> SignOn(const QByteArray& request);
    QList<QByteArray> SystemInfo(const QByteArray& request);
    void DbUpdate(const QByteArray& request, const Reply& reply);
    QByteArray Rejection(int replyCode, int error, const char* text) const;

    QMap<int, User> m_users;
    QList<Participant> m_participants;
    QList<Instrument> m_instruments;
    QList<Asset> m_assets;
    QList<MapEntry> m_map;
    QList<QDate> m_holidays;
    QStringList m_stations;
    int m_contracts = 0;
    struct Options {
        int expiries = 0;
        int strikes = 0;
        qint32 lowest = 0;
        qint32 step = 0;
    } m_options;
    qint32 m_fixedTime = 0;
    // The sign-on in progress: its user, time and the address of the station that sent it.
    int m_userId = 0;
    qint32 m_signOnTime = 0;
    QByteArray m_address;
    bool m_close = false;
    bool m_silent = false;
};
