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
//   contracts <count>                 futures of USDINR, one per month (240 months at
//                                     most), tokens from 1001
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
//   member <id> <category>            the category of a trading member that its users' sign-on
//                                     carries (0 unless given)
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

    // One contract of the exchange: the future of its month (the index-th from 01JAN2027), or an
    // option on the expiry of the index-th future.
    struct Contract {
        qint32 token = 0;
        int index = 0;
        qint32 strike = -1;            // host units; -1 for a future
        const char* optionType = "XX"; // "CE" or "PE" for an option
        bool IsOption() const { return strike != -1; }
        const char* Instrument() const { return IsOption() ? "OPTCUR" : "FUTCUR"; }
        static constexpr const char* kSymbol = "USDINR";
        static constexpr qint32 kMultiplier = 1000; // of its asset
        // What a quantity of it is worth at a price, in the price's units (1e-7 of the
        // currency): every lot is the multiplier's units of the asset. One trade has this one
        // value in every answer that carries it.
        static double Value(double quantity, double price) {
            return quantity * kMultiplier * price;
        }
        QDate ExpiryDate() const;
        // Host times of its expiry (14:30 of the day, its last trading day) and of its value
        // date, two weekdays later, as its contract file and the logon stream hold them.
        qint32 Expiry() const;
        qint32 ValueDate() const;
    };
    static Contract Future(int index);
    // The contracts as the logon stream sends them: the futures, then for each expiry of the
    // options the calls and the puts, strike by strike.
    QList<Contract> Contracts() const;
    // The update (7305) of a contract, for tests and benchmarks; of the future at `index`.
    static QByteArray ContractUpdate(const Contract& contract, qint32 hostTime);
    static QByteArray ContractUpdate(int index, qint32 hostTime);
    int OptionCount() const { return 2 * m_options.expiries * m_options.strikes; }

    // The exchange's volatility of an asset in ten-thousandths of a percent (6 %: 60000), which
    // the asset update carries; none unless set.
    void SetVolatility(int assetToken, qint32 volatility) { m_volatility[assetToken] = volatility; }

    // A user the exchange knows: his member, password, user type, state (active, new, locked,
    // silent or drop), name and the address of the station he last signed on from (none before
    // his first sign-on); every user is of his member's branch 1.
    struct User {
        QString member;
        QString password;
        int type = 0;
        QString state;
        QString name;
        QByteArray address{};
    };
    static constexpr int kBranch = 1;
    static constexpr const char* kMemberName = "Demo Trading Member";
    const QMap<int, User>& Users() const { return m_users; }
    // A new password for a user, who must then change it at his next sign-on: false for a user
    // the exchange does not know.
    bool ResetPassword(int userId, const QString& password);
    // A locked user may sign on again: false for a user the exchange does not know or who is
    // not locked.
    bool Unlock(int userId);

    struct Participant {
        QString id, name;
    };
    const QList<Participant>& Participants() const { return m_participants; }

private:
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
    QMap<QString, int> m_categories; // of the trading members, by member id
    QMap<int, qint32> m_volatility;  // by asset token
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
