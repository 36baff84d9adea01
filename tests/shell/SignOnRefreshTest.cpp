// The reference data streamed during logon, written into the real local database: each update
// from a hand-built message, short ones refused, and a refused asset or map record reported.

#include "localdb/IndexRecords.h"
#include "platform/fault/FaultInjection.h"
#include "shell/AppData.h"
#include "tests/localdb/LocalDbFixture.h"

#include "tests/shell/SignOnTestSupport.h"
#include <QDate>

#include <cstring>

#include <gtest/gtest.h>

namespace {

class SignOnRefreshTest : public OpenDbsFixture {
protected:
    void SetUp() override {
        OpenDbsFixture::SetUp();
        gApp.m_Sessions[kMarketCD].Reset();
        // Contracts name their asset, which must be there.
        AssetRecord asset{};
        asset.token = 1;
        std::strcpy(asset.name, "USDINR");
        ASSERT_EQ(gLocalDB->InitialiseAssetDB(asset, 0), 0);
    }
    void TearDown() override {
        gApp.m_Sessions[kMarketCD].Reset();
        OpenDbsFixture::TearDown();
    }

    static int32_t Expiry(int y, int m, int d) {
        return int32_t(QDate(1980, 1, 1).daysTo(QDate(y, m, d)) * 86400) + 52200;
    }

    // A security update for a token with the fourth status word given; tokens from 1003 on
    // expire a minute apart after the second month's expiry.
    static HostMsg Security(int32_t token, int16_t fourthStatus = 1, char deleted = 'N',
                            int month = 1) {
        const int32_t expiry =
            token > 1002 ? Expiry(2027, 2, 27) + 60 * (token - 1002) : Expiry(2027, month, 27);
        HostMsg m(7305, 298);
        m.I32(40, token).Text(44, 6, "FUTCUR").Text(50, 10, "USDINR").Text(60, 2, "XX");
        m.I32(62, expiry).I32(66, -1).Text(70, 2, "XX");
        for (int n = 0; n < 4; ++n)
            m.Byte(104 + 4 * n, 0x80).I16(106 + 4 * n, n == 3 ? fourthStatus : 1);
        m.I32(142, 1).I32(146, 25000).Text(150, 25, "USDINR JAN FUT");
        m.I32(250, 1).Byte(262, 0x05).Byte(263, 0x88).I32(264, 5000).Byte(268, deleted);
        m.Text(269, 25, "REMARK").I32(294, 1000);
        return m;
    }
    static bool HasSecurity(int32_t token, ContractRecord* out = nullptr) {
        ContractRecord c{};
        const bool found = gLocalDB->GetSecRecordByToken(token, &c) == 0;
        if (out) *out = c;
        return found;
    }

    RecordingSignOnHandler handler;
};

} // namespace

TEST_F(SignOnRefreshTest, SecurityUpdatesAddRewriteAndDelete) {
    EXPECT_EQ(handler.OnReply(Security(1001).m), 1);
    // The security waits for its batch; any other message of the stream writes it first.
    EXPECT_FALSE(HasSecurity(1001));
    EXPECT_EQ(handler.OnReply(HostMsg(7307, 40).m), 1);
    ContractRecord c{};
    ASSERT_TRUE(HasSecurity(1001, &c));
    EXPECT_STREQ(c.instrumentName, "FUTCUR");
    EXPECT_STREQ(c.symbol, "USDINR");
    EXPECT_STREQ(c.series, "XX");
    EXPECT_EQ(c.expiryDate, Expiry(2027, 1, 27));
    EXPECT_EQ(c.strikePrice, -1);
    EXPECT_EQ(c.marketTypes[0].eligibility, '1');
    EXPECT_EQ(c.marketTypes[3].status, 1);
    EXPECT_EQ(c.regularLot, 1);
    EXPECT_EQ(c.tickSize, 25000);
    EXPECT_STREQ(c.securityName, "USDINR JAN FUT");
    EXPECT_EQ(c.updateTime, 5000);
    EXPECT_EQ(c.tickerBits, 15);
    EXPECT_EQ(c.faceValue, 1000);
    EXPECT_EQ(c.flags[0], 'A');
    EXPECT_EQ(std::string(c.flags + 1, 3), "YNN");
    EXPECT_EQ(c.flags[5], 'Y');
    EXPECT_EQ(c.indicatorA, '1');
    EXPECT_EQ(c.interestDividendIndicator, '0');

    // A government security is kept only in its stored state, and named "GS".
    struct Case {
        int16_t status;
        bool stored;
    } cases[] = {{1, false}, {2, true}};
    for (const Case& k : cases) {
        handler.OnReply(Security(500, k.status).m);
        handler.FlushSecurityUpdates();
        ContractRecord gs{};
        EXPECT_EQ(HasSecurity(500, &gs), k.stored) << k.status;
        if (k.stored) {
            EXPECT_STREQ(gs.series, "GS");
        }
    }

    // A 7304 carries the same update with its own header; the deletion mark removes it.
    HostMsg wrapper(7304, 40 + 298);
    const QByteArray inner = Security(1001, 1, 'Y').Wire();
    std::memcpy(wrapper.m.data() + 40, inner.constData(), std::size_t(inner.size()));
    EXPECT_EQ(handler.OnReply(wrapper.m), 1);
    EXPECT_FALSE(HasSecurity(1001));

    // A cut update changes nothing.
    EXPECT_EQ(handler.OnReply(Security(1002).m.left(297)), 1);
    handler.FlushSecurityUpdates();
    EXPECT_FALSE(HasSecurity(1002));
}

TEST_F(SignOnRefreshTest, AFullBatchWritesItselfAndAFailedCommitLosesNothing) {
    const int batch = CSignOnHandler::kSecurityBatch;
    for (int32_t token = 1003; token < 1003 + batch; ++token)
        handler.OnReply(Security(token).m);
    EXPECT_TRUE(HasSecurity(1003));
    EXPECT_TRUE(HasSecurity(1002 + batch));

    // A statement or the commit of the batch fails: the engine undoes the whole batch, and each
    // update is written on its own.
    int32_t token = 1003 + batch;
    for (const char* point : {"db.commit", "db.step"}) {
        for (int n = 1;; ++n) {
            const int32_t first = token;
            token += 2;
            handler.OnReply(Security(first).m);
            handler.OnReply(Security(first + 1).m);
            {
                fault::ScopedReset disarm;
                fault::FailOnCall(point, n);
                handler.FlushSecurityUpdates();
                if (fault::CallCount(point) < n) break;
            }
            EXPECT_TRUE(HasSecurity(first)) << point << " " << n;
            EXPECT_TRUE(HasSecurity(first + 1)) << point << " " << n;
            if (std::strcmp(point, "db.commit") == 0) break;
        }
    }
    EXPECT_TRUE(Log().contains("a batch of 2 updates is written one by one")) << Log().data();
}

TEST_F(SignOnRefreshTest, StatusParticipantsInstrumentsAndSpreads) {
    handler.OnReply(Security(1001).m);
    handler.OnReply(Security(1002, 1, 'N', 2).m);
    HostMsg status(7320, 42 + 12);
    status.I16(40, 1).I32(42, 1001).I16(46, 3).I16(48, 4).I16(50, 5).I16(52, 6);
    EXPECT_EQ(handler.OnReply(status.m), 1);
    ContractRecord c{};
    ASSERT_TRUE(HasSecurity(1001, &c));
    EXPECT_EQ(c.marketTypes[0].status, 3);
    EXPECT_EQ(c.marketTypes[2].status, 5);

    HostMsg participant(7306, 83);
    participant.Text(40, 12, "P0001").Text(52, 25, "DEMO BROKER ONE").Byte(77, 'A');
    participant.I32(78, 4000).Byte(82, 'N');
    HostMsg wrapped(7304, 40 + 83);
    const QByteArray inner = participant.Wire();
    std::memcpy(wrapped.m.data() + 40, inner.constData(), std::size_t(inner.size()));
    EXPECT_EQ(handler.OnReply(wrapped.m), 1);
    ParticipantKey key{};
    key.market = 1;
    std::strcpy(key.participantId, "P0001");
    ParticipantRecord p{};
    ASSERT_EQ(gLocalDB->GetParticpantInfo(key, &p), 0);
    EXPECT_EQ(p.status, 'A');
    // The next logon asks for what came after it.
    EXPECT_EQ(gLocalDB->GetLastParticipantUpdt(kMarketCD), 4000);

    for (const int16_t id : {150, 250}) {
        HostMsg instrument(7324, 79);
        instrument.I16(40, id).Text(42, 6, "OPTCUR").Text(48, 26, "Currency options");
        instrument.I32(74, 3000).Byte(78, 'N');
        EXPECT_EQ(handler.OnReply(instrument.m), 1);
        InstrumentRecord r{};
        EXPECT_EQ(gLocalDB->GetInstrumentById(id, &r) == 0, id == 250) << id;
    }

    ASSERT_TRUE(HasSecurity(1002));
    HostMsg spread(7309, 131);
    spread.I32(40, 1001).I32(44, 1002).Text(48, 6, "FUTCUR").Text(54, 10, "USDINR");
    spread.Text(64, 2, "XX").I32(66, Expiry(2027, 1, 27)).I32(70, -1).Text(78, 6, "FUTCUR");
    spread.Text(84, 10, "USDINR").Text(94, 2, "XX").I32(96, Expiry(2027, 2, 27)).I32(100, -1);
    spread.I32(108, 11).Byte(128, 0x80).Byte(130, 'N');
    EXPECT_EQ(handler.OnReply(spread.m), 1);
    SpdContractRecord s{};
    ASSERT_EQ(gLocalDB->GetSpdContractInfo(1001, 1002, &s), 0);
    EXPECT_EQ(s.eligibility, '1');
    EXPECT_EQ(s.spreadValueA, 11);
}

TEST_F(SignOnRefreshTest, AssetsAndTheBroadcastMap) {
    gApp.m_Sessions[kMarketCD].m_nSysInt62 = 65000;
    // No assets: the closing rate settings and the general record are still written.
    EXPECT_EQ(handler.OnReply(HostMsg(7325, 42).I16(40, 0).m), 0);
    EXPECT_EQ(handler.GetLastErrorCode(), 0);
    AssetRecord general{};
    ASSERT_EQ(gLocalDB->GetAssetInfoFromDB(-1, &general), 0);
    EXPECT_EQ(general.domesticRate, 65000);

    // An asset with the exchange's volatility of it (6 %) and its foreign interest rate (2 %).
    HostMsg assets(7325, 42 + 26, 0, 7000);
    assets.I16(40, 1).Text(42, 10, "EURINR").Text(52, 2, "4").I32(54, 60000).I32(58, 2);
    assets.I32(62, 1000).I16(66, 200);
    EXPECT_EQ(handler.OnReply(assets.m), 0);
    AssetRecord eur{};
    ASSERT_EQ(gLocalDB->GetAssetInfoFromDB(2, &eur), 0);
    EXPECT_STREQ(eur.name, "EURINR");
    EXPECT_EQ(eur.precision, 4);
    EXPECT_EQ(eur.multiplier, 1000);
    EXPECT_EQ(eur.updateTime, 7000);
    EXPECT_EQ(eur.volatility, 60000);
    EXPECT_EQ(eur.foreignRate, 200);

    HostMsg map(7326, 42 + 42);
    map.I16(40, 1).Text(42, 26, "US DOLLAR").Text(68, 10, "USDINR").Byte(78, 'I').I32(80, 9);
    EXPECT_EQ(handler.OnReply(map.m), 0);
    EXPECT_EQ(handler.GetLastErrorCode(), 0);
    BcastMapRecord m{};
    ASSERT_EQ(gLocalDB->ReadFirstBcastMapInfo(&m), 0);
    EXPECT_STREQ(m.broadcastName, "US DOLLAR");
    EXPECT_EQ(m.value, 9);

    // Counts that run past the message are refused before anything is written.
    EXPECT_EQ(handler.OnReply(HostMsg(7326, 42 + 42).I16(40, 2).m), 0);
    EXPECT_EQ(handler.GetLastErrorCode(), CSignOnHandler::kLocalError);
}

TEST_F(SignOnRefreshTest, ARefusedAssetOrMapRecordIsReportedNotSuccess) {
    HostMsg assets(7325, 42 + 26);
    assets.I16(40, 1).Text(42, 10, "EURINR").Text(52, 2, "4").I32(58, 2).I32(62, 1000);
    HostMsg map(7326, 42 + 42);
    map.I16(40, 1).Text(42, 26, "US DOLLAR").Text(68, 10, "USDINR");
    for (const QByteArray& message : {assets.m, map.m}) {
        // Every step of the engine fails while the fault is armed.
        fault::ScopedReset disarm;
        fault::FailOnCall("db.step", 1, 1000);
        EXPECT_EQ(handler.OnReply(message), 0);
        fault::Reset();
        EXPECT_EQ(handler.GetLastErrorCode(), CSignOnHandler::kLocalError);
        EXPECT_FALSE(CSignOnHandler::CopyFirstSentence(handler.GetLastErrorText()).isEmpty());
    }
}

namespace {

// The exchange's portfolios: the system-information request asks for the changes since the
// newest one held, and a contract the host deletes leaves every portfolio.
TEST_F(SignOnRefreshTest, PortfoliosFollowTheHost) {
    ASSERT_EQ(handler.SendSystemInfoRequest(), 1);
    EXPECT_EQ(handler.posted.back(), handler.MakeSystemInfoRequest(0));

    handler.OnReply(Security(1001).m);
    handler.FlushSecurityUpdates();
    for (const char* name : {"MINE", "OTHER"}) {
        PortfolioRecord entry{};
        std::strcpy(entry.name, name);
        entry.type = kExchangePortfolio;
        entry.token = 1001;
        entry.listKind = 1;
        entry.updateTime = 300;
        ASSERT_EQ(gLocalDB->AddPortfRecord(&entry, 1), 0);
    }
    ASSERT_EQ(handler.SendSystemInfoRequest(), 1);
    EXPECT_EQ(handler.posted.back(), handler.MakeSystemInfoRequest(300));

    handler.OnReply(Security(1001, 1, 'Y').m);
    EXPECT_EQ(gLocalDB->IsPortfolioTableEmpty(1), -2);
}

} // namespace
