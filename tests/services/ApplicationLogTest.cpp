// The application log ".\appln.log": each entry a line feed, the time and date line, and the
// text behind one blank; a log that cannot be opened is reported in a box.

#include "platform/win/MessageBox.h"
#include "services/GlobalHandler.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class ApplicationLogTest : public Sandbox {
protected:
    QByteArray Log() const {
        QFile f(workFolder() + QStringLiteral("/appln.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(ApplicationLogTest, EntriesCarryTheirTimeAndTheTextAsGiven) {
    win::CMessageBoxResponder boxes;
    gHandler.WriteApplicationLog("10054 Receive Block1 Failed");
    gHandler.WriteApplicationLog("");
    gHandler.WriteApplicationLog("two\nlines");
    // Numbers are padded with blanks to their width: " 9: 5: 3" and " 1/ 2/2025".
    const QString time =
        QStringLiteral(R"( ERROR: Time: [ \d]\d:[ \d]\d:[ \d]\d  Date: [ \d]\d/[ \d]\d/\d{4} )");
    const QRegularExpression entries(QStringLiteral("^\n%1\n 10054 Receive Block1 Failed\n"
                                                    "\n%1\n \n"
                                                    "\n%1\n two\nlines\n$")
                                         .arg(time));
    EXPECT_TRUE(entries.match(QString::fromLatin1(Log())).hasMatch()) << Log().constData();
    EXPECT_TRUE(boxes.Boxes().empty());

    ASSERT_TRUE(QFile::remove(workFolder() + QStringLiteral("/appln.log")));
    ASSERT_TRUE(QDir().mkpath(workFolder() + QStringLiteral("/appln.log")));
    gHandler.WriteApplicationLog("lost");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Error opening Application Log File."));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("ZOVA-CDS"));
}
