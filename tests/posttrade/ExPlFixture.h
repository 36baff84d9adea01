/*
 * Sets up a fixed world for the tests of exercise and liquidation requests and builds the records
 * and messages they work with. ExPlFixture fills the reference database, the global session and
 * the exchange clock before each test and resets the session and clock afterwards. Its static
 * helpers make matching data for the same USDINR option as a contract, as criteria, as a host
 * answer and as a page of outstanding requests, so a test can feed one form in and compare
 * another. RecordingSheet takes the sheet's place where only the calls made to it matter.
 */
#pragma once

// What the exercise and position-liquidation tests share: the databases open with the
// instruments FUTCUR (futures, 300) and OPTCUR (options, 1500), an option USDINR 2.0014 CE
// (5001), an option EURINR 0.2507 PE (5002), a future USDINR (5003) and a contract with token
// 1000; participant "PART01"; the currency-derivatives session of user 7, branch 3 of member
// "TM001" (member type 1); the exchange clock fixed on 20JAN2026 10:00.

#include "localdb/ExPlRecords.h"
#include "localdb/RecordKeys.h"
#include "posttrade/ExPlCriteria.h"
#include "posttrade/ExPlListLine.h"
#include "posttrade/ExPlSheetLink.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "responses/ExPlMessages.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstring>
#include <vector>

inline constexpr int32_t kUsdOption = 5001;
inline constexpr int32_t kEurOption = 5002;
inline constexpr int32_t kUsdFuture = 5003;

// What a record handler or validator asked of its sheet.
class RecordingSheet : public CExPlSheetLink {
public:
    void EndWait() override { ++waitsEnded; }
    void EnableControlRange(bool enable, int first, int last) override {
        ranges.push_back({enable, first, last});
    }
    // The record is copied, so the caller may reuse its own for the next row.
    void AddListRecord(const ExPlListRecord& record) override { rows.push_back(record); }
    void SetInquiryContract(const ExPlCriteria& criteria) override {
        contractsShown.push_back(criteria);
    }
    // Returns a reference to the member, so a test can fill the contract beforehand, and whatever
    // the code under test writes there can be read afterwards.
    ContractRecord& SelectedContract() override { return contract; }

    struct Range {
        bool enable;
        int first, last;
        // Lets a test compare the recorded calls with a list of expected ranges in one check,
        // order included.
        bool operator==(const Range&) const = default;
    };
    int waitsEnded = 0;
    std::vector<Range> ranges;
    std::vector<ExPlListRecord> rows;
    std::vector<ExPlCriteria> contractsShown;
    ContractRecord contract{};
};

class ExPlFixture : public ReferenceDbFixture {
protected:
    void SetUp() override {
        // The base comes first, because the Store calls below need its database.
        ReferenceDbFixture::SetUp();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        ExchangeTime::SetClock([] {
            // The offset of 19800 seconds is 5 hours 30 minutes, so 10:00 here is 04:30 UTC. The
            // clock gives milliseconds and does not depend on the time zone of the machine.
            return QDateTime(QDate(2026, 1, 20), QTime(10, 0), QTimeZone(19800))
                .toMSecsSinceEpoch();
        });
        CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        SetFieldText(cd.m_szMemberId, "TM001");
        cd.m_nMemberCategory = 1;
        cd.m_nUserId = 7;
        cd.m_nBranch = 3;
        cd.m_nUserType = 1;
        cd.m_nDefaultLot = 1000;
        gHandler.AddContractDecimals(kUsdOption, "USDINR", 4);
        gHandler.AddContractDecimals(kEurOption, "EURINR", 4);
        Store(Instrument(300, "FUTCUR"));
        Store(Instrument(1500, "OPTCUR"));
        Store(ExPlContract(kUsdOption, "OPTCUR", "USDINR", 20014000, "CE"));
        Store(ExPlContract(kEurOption, "OPTCUR", "EURINR", 2507000, "PE"));
        // A future has no strike or option type; it is stored with -1 and "XX".
        Store(ExPlContract(kUsdFuture, "FUTCUR", "USDINR", -1, "XX"));
        // Strikes are scaled by 10,000,000, so this one is 80. No decimals are registered for
        // GBPINR, unlike USDINR and EURINR.
        Store(ExPlContract(1000, "OPTCUR", "GBPINR", 800000000, "CE"));
        ParticipantRecord p{};
        SetFieldText(p.participantId, "PART01");
        p.market = kMarketCD;
        Store(ComRec::PARTICIPANT, p);
    }
    void TearDown() override {
        // The session is global, so what SetUp wrote is cleared for the tests that follow. The
        // clock is released next, and the base finishes last.
        CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        std::memset(cd.m_szMemberId, 0, sizeof cd.m_szMemberId);
        cd.m_nMemberCategory = 0;
        cd.m_nUserId = 0;
        cd.m_nBranch = 0;
        cd.m_nUserType = 0;
        cd.m_nDefaultLot = 0;
        ExchangeTime::SetClock({});
        ExchangeTime::SetClockInputs({});
        ReferenceDbFixture::TearDown();
    }

    static int32_t Jan28() { return Expiry(2026, 1, 28); }

    // An option or future of the 28JAN2026 expiry that allows exercise from 10JAN to 20JAN.
    static ContractRecord ExPlContract(int32_t token, const char* instrument, const char* symbol,
                                       int32_t strike, const char* optionType) {
        ContractRecord c = Contract(token, instrument, symbol, Jan28(), strike, optionType);
        c.marketTypes[0].eligibility = '1';
        // Quantities have to be multiples of 25, which is why the helpers below use 50 as a valid
        // quantity.
        c.regularLot = 25;
        c.contractValue = 25; // the base quantity
        c.value160 = HostDay(2026, 1, 10);
        // The last day of exercise is also the day the fixed clock shows. Moving either date alone
        // would put the tests outside the period.
        c.value164 = HostDay(2026, 1, 20);
        // Copies exactly four characters, without a terminating zero.
        std::memcpy(c.flags, "EYYN", 4); // European; exercise and do-not-exercise allowed
        return c;
    }

    // Criteria of an exercise of the USDINR option as the entry page fills them.
    static ExPlCriteria Criteria() {
        ExPlCriteria c{};
        SetFieldText(c.instrument, "OPTCUR");
        SetFieldText(c.symbol, "USDINR");
        SetFieldText(c.expiry, "28JAN2026");
        SetFieldText(c.strike, "2.0014");
        SetFieldText(c.optionType, "CE");
        c.explKind = 1;
        c.typeLetter = 'E';
        c.marketType = 1;
        SetFieldText(c.account, "ACC1");
        SetFieldText(c.userId, "7");
        c.quantity = 50;
        // A client's request goes with the account "ACC1" above; a Pro request would carry the
        // member's id instead.
        c.proCli = ExPlPro::kClient;
        c.exerciseChoice = 1;
        SetFieldText(c.branch, "3");
        SetFieldText(c.tradingMember, "TM001");
        SetFieldText(c.participant, "TM001");
        return c;
    }

    // An answer in the request layout as it arrives: header in local order, body big-endian.
    struct Answer {
        // The defaults describe a confirmed exercise, number 1001, of 50 by a client, so a test
        // sets only what differs.
        int16_t code = 4002;
        int16_t error = 0;
        int16_t reason = 0;
        double number = 1001;
        int16_t kind = 1;
        int16_t choice = 1;
        int16_t proClient = 1;
        const char* account = "ACC1";
        const char* member = "TM001";
        const char* participant = "TM001";
        const char* remarks = "";
        int32_t strike = 20014000;
        int32_t quantity = 50;
        int32_t logTime = 100;
        int16_t userId = 7;
        int16_t branch = 3;
    };
    static ExPlRequest Message(const Answer& a) {
        ExPlRequest m{};
        // Header fields are assigned as they are, while numbers in the body go through ToWire.
        // Mixing the two would swap the bytes.
        m.header.logTime = a.logTime;
        m.header.transCode = a.code;
        m.header.errorCode = a.error;
        m.header.length = int16_t(sizeof m);
        m.reason = ToWire(a.reason);
        // Always the USDINR option, whatever strike the answer has. A test that wants another
        // contract overwrites the token afterwards.
        m.token = ToWire(kUsdOption);
        SetPaddedText(m.instrument, "OPTCUR");
        SetPaddedText(m.symbol, "USDINR");
        m.expiry = ToWire(Jan28());
        m.strike = ToWire(a.strike);
        // A strike of -1, as futures have, gives "XX"; 20014000 gives "CE".
        SetPaddedText(m.optionType, a.strike > 0 ? "CE" : "XX");
        m.explKind = ToWire(a.kind);
        m.explNumber = ToWire(a.number);
        // The cast matters: a plain 1 is an int and would be converted as 32 bits.
        m.marketType = ToWire(int16_t(1));
        SetPaddedText(m.account, a.account);
        m.quantity = ToWire(a.quantity);
        m.proClient = ToWire(a.proClient);
        m.exerciseChoice = ToWire(a.choice);
        // Differs from the default log time of 100, so a test can tell which of the two was used.
        m.entryTime = ToWire(int32_t(50));
        m.branchId = ToWire(a.branch);
        m.userId = ToWire(a.userId);
        SetPaddedText(m.tradingMember, a.member);
        SetPaddedText(m.remarks, a.remarks);
        SetPaddedText(m.participant, a.participant);
        return m;
    }
    static QByteArray Bytes(const ExPlRequest& m) {
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }
    // A page of the outstanding requests: rows numbered from `first`, entry times 1000 + number.
    static QByteArray Outstanding(int rows, int first, double total) {
        // The rows asked for must fit the reply's array. With 0 rows this makes the empty page
        // that ends a listing.
        ExPlOutstandingReply r{};
        r.header.transCode = 1785;
        SetPaddedText(r.instrument, "OPTCUR");
        SetPaddedText(r.symbol, "USDINR");
        r.expiry = ToWire(Jan28());
        r.strike = ToWire(int32_t(20014000));
        SetPaddedText(r.optionType, "CE");
        SetPaddedText(r.tradingMember, "TM001");
        r.rowCount = ToWire(int16_t(rows));
        r.explKind = ToWire(int16_t(1));
        for (int i = 0; i < rows; ++i) {
            ExPlOutstandingRow& row = r.rows[i];
            row.userId = ToWire(int32_t(7));
            row.branchId = ToWire(int16_t(3));
            SetPaddedText(row.brokerId, "TM001");
            SetPaddedText(row.account, "ACC1");
            row.proClient = ToWire(int16_t(1));
            row.explNumber = ToWire(double(first + i));
            row.exerciseChoice = ToWire(int16_t(1));
            row.quantity = ToWire(int32_t(100));
            // Request 1 gets 1001 seconds, which the list shows as 00:16:41.
            row.entryTime = ToWire(int32_t(1000 + first + i));
            SetPaddedText(row.requestText, "text");
            SetPaddedText(row.participant, "TM001");
        }
        // The total is the caller's figure and not the sum of the page: five rows of 100 may come
        // with 1200, since it covers the whole listing.
        r.totalQuantity = ToWire(total);
        return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
    }
    // Every stored version of the requests, in record order.
    static std::vector<ExPlRecord> StoredRequests() {
        std::vector<ExPlRecord> all;
        gLocalDB->GetExPlInfo(all);
        return all;
    }
};
