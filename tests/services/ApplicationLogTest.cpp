// The application log ".\appln.log": each entry a line feed, the time and date line, and the
// text behind one blank; a log that cannot be opened is reported in a box.

#include "platform/win/MessageBox.h"
#include "services/GlobalHandler.h"
#include "tests/services/FixedClock.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class ApplicationLogTest : public Sandbox {
protected:
    void TearDown() override {
        ExchangeTime::SetClock({});
        Sandbox::TearDown();
    }
    QByteArray Log() const {
        QFile f(workFolder() + QStringLiteral("/appln.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(ApplicationLogTest, EntriesCarryTheirTimeAndTheTextAsGiven) {
    win::CMessageBoxResponder boxes;
    // Single-digit numbers are padded with a blank, never a zero.
    ExchangeTime::SetClock([] { return ExchangeMs(2025, 2, 1, 9, 5, 3); });
    gHandler.WriteApplicationLog("10054 Receive Block1 Failed");
    gHandler.WriteApplicationLog("");
    ExchangeTime::SetClock([] { return ExchangeMs(2024, 12, 31, 23, 59, 58); });
    gHandler.WriteApplicationLog("two\nlines");
    EXPECT_EQ(Log(), QByteArray("\n ERROR: Time:  9: 5: 3  Date:  1/ 2/2025 \n"
                                " 10054 Receive Block1 Failed\n"
                                "\n ERROR: Time:  9: 5: 3  Date:  1/ 2/2025 \n"
                                " \n"
                                "\n ERROR: Time: 23:59:58  Date: 31/12/2024 \n"
                                " two\nlines\n"));
    EXPECT_TRUE(boxes.Boxes().empty());

    ASSERT_TRUE(QFile::remove(workFolder() + QStringLiteral("/appln.log")));
    ASSERT_TRUE(QDir().mkpath(workFolder() + QStringLiteral("/appln.log")));
    gHandler.WriteApplicationLog("lost");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Error opening Application Log File."));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("ZOVA-CDS"));
}
