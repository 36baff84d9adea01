// Broadcasts the local database cannot store: the dealer is told once, in the message area, that
// they are not stored and why, however many fail, and told again, with how many were not stored,
// once one is stored.

#include "localdb/BcastDBHandlers.h"
#include "localdb/ShellInputs.h"
#include "localdb/StoreFailures.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageQueue.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>

namespace {

// A currency-derivatives market picture (7208) of one contract at a price.
QByteArray BcastStoreFailurePicture(int32_t token, int32_t price) {
    // The buffer is 42 + 214 = 256 bytes, zero-filled, so the bytes not set below go out as zeros.
    // The length field at offset 38 takes the whole 256, header included.
    QByteArray m(42 + 214, '\0');
    const int16_t code = 7208, length = int16_t(m.size());
    std::memcpy(m.data() + 10, &code, 2);
    std::memcpy(m.data() + 38, &length, 2);
    auto* bytes = reinterpret_cast<uint8_t*>(m.data());
    // From offset 40 on, the values go through the Wire helpers, while the code and length above
    // are copied in the machine's own byte order.
    Wire::PutU16(bytes + 40, 1);
    Wire::PutU32(bytes + 42, uint32_t(token));
    Wire::PutU16(bytes + 42 + 4, 1);
    Wire::PutU32(bytes + 42 + 12, uint32_t(price));
    return m;
}

class BcastStoreFailureTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // Picture() sends token 1001, so this is the contract that the pictures in the test are
        // about.
        Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2026, 3, 1)));
        LocalDbShell::Inputs inputs = LocalDbShell::GetInputs();
        // A copy from before the change, so that TearDown can put the shell inputs back.
        kept = inputs;
        // The lambda holds this fixture's pointer, so it must not stay installed after the fixture
        // is gone.
        inputs.tellUser = [this](const QString& text) { told << text; };
        LocalDbShell::SetInputs(inputs);
        // The failure text quotes this folder and takes its drive letter from it, so the expected
        // message in the test depends on this value.
        StoreFailures::SetDatabaseFolder(QStringLiteral("D:\\ZOVACDDB-PLW\\"));
        store = std::make_unique<win::Final<CInqDBHandler>>();
        store->CreateHandle();
    }
    void TearDown() override {
        // The window goes first, while the inputs and the database it works with are still in
        // place.
        store.reset();
        LocalDbShell::SetInputs(kept);
        ReferenceDbFixture::TearDown();
    }
    // Sends one picture and gives the handler's answer: 1 when it was stored, 0 when it was not.
    // SendMessage returns only after the handler has run, so told can be checked straight
    // afterwards.
    win::LRESULT Picture(int32_t price) {
        const QByteArray m = BcastStoreFailurePicture(1001, price);
        return win::SendMessage(store->GetSafeHwnd(), Msg::HostMessage, 1,
                                reinterpret_cast<win::LPARAM>(
                                    gHandler.CopyToMessageBuffer(m.constData(), int(m.size()))));
    }

    LocalDbShell::Inputs kept;
    QStringList told;
    std::unique_ptr<win::Final<CInqDBHandler>> store;
};

} // namespace

TEST_F(BcastStoreFailureTest,
       TheDealerIsToldOnceThatBroadcastsAreNotStoredAndOnceThatTheyAreAgain) {
    {
        // Ends the faults at the closing brace, so the picture at 200 below meets a working
        // engine.
        fault::ScopedReset reset;
        // Starts at the first step and covers 1 << 30 calls, far more than three pictures make.
        fault::FailOnCall("db.step", 1, 1 << 30);
        for (int32_t price = 100; price < 103; ++price)
            EXPECT_EQ(Picture(price), 0);
    }
    // Three failures, one message. It must be an ASSERT, as told[0] is read next.
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_EQ(told[0].toStdString(),
              "Broadcasts are not stored in the local database: the folder D:\\ZOVACDDB-PLW\\ "
              "cannot be written: check drive D.");
    // The first success after the failures brings the second message; its 3 counts the prices 100,
    // 101 and 102.
    EXPECT_EQ(Picture(200), 1);
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[1].toStdString(), "Broadcasts are stored again; 3 were not stored.");
    // A further success adds no message, as the count has been reported.
    EXPECT_EQ(Picture(201), 1);
    EXPECT_EQ(told.size(), 2);
}
