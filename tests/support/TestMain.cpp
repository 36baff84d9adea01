// Test entry: a QApplication on the offscreen platform with the program's faces, then
// GoogleTest, every test watched for what it writes outside its sandbox.
#include "platform/win/Fonts.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <map>
#include <vector>

namespace {

// A test writes inside its sandbox alone. Outside any sandbox the settings file and the drives
// are in a folder of the test program's own, never the user's; that folder and the folder the
// tests were started from (a checkout's root, a build folder) keep their entries as they were.
// A test that adds, removes or changes one fails, naming it. A life of the program that a test
// runs in a process of its own, in that test's folders, is left to that test.
class OutsideSandboxGuard : public ::testing::EmptyTestEventListener {
public:
    explicit OutsideSandboxGuard(std::vector<QString> folders) : m_folders(std::move(folders)) {}

    void OnTestStart(const ::testing::TestInfo&) override { m_before = Entries(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const std::map<QString, QString> after = Entries();
        QStringList changed;
        for (const auto& [path, state] : after)
            if (const auto was = m_before.find(path); was == m_before.end() || was->second != state)
                changed << path;
        for (const auto& [path, state] : m_before)
            if (!after.contains(path)) changed << path;
        if (!changed.isEmpty())
            ADD_FAILURE() << "the test wrote outside its sandbox: "
                          << changed.join(QStringLiteral(", ")).toStdString();
    }

private:
    // Each entry of the folders by path: a file with its size and the time of its last change.
    std::map<QString, QString> Entries() const {
        std::map<QString, QString> entries;
        const QDir::Filters all =
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& folder : m_folders)
            for (const QFileInfo& entry : QDir(folder).entryInfoList(all)) {
                QString& state = entries[entry.filePath()];
                if (!entry.isDir())
                    state = QString::number(entry.size()) + QLatin1Char(' ') +
                            QString::number(entry.lastModified().toMSecsSinceEpoch());
            }
        return entries;
    }

    std::vector<QString> m_folders;
    std::map<QString, QString> m_before;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    win::InstallFontFaces(); // what the windows show is measured in the program's faces
    ::testing::InitGoogleMock(&argc, argv);
    QTemporaryDir outside;
    if (qEnvironmentVariableIsEmpty("ZOVA_SANDBOX_ROOT") && outside.isValid()) {
        qputenv("ZOVA_REGISTRY",
                QFile::encodeName(outside.filePath(QStringLiteral("registry.reg"))));
        qputenv("ZOVA_DRIVES", QFile::encodeName(outside.filePath(QStringLiteral("drives"))));
        ::testing::UnitTest::GetInstance()->listeners().Append(
            new OutsideSandboxGuard({QDir::currentPath(), outside.path()}));
    }
    return RUN_ALL_TESTS();
}
