#include "tests/calc/CalcFixture.h"

#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "services/GlobalHandler.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

void CalcFixture::SetUp() {
    Sandbox::SetUp();
    m_oldPathInputs = DataPaths::GetInputs();
    DataPaths::Inputs inputs = m_oldPathInputs;
    inputs.dataDrive = [](int) { return QStringLiteral("D"); };
    inputs.userId = [](int) { return 7; };
    inputs.marketName = [](int market) { return market == 1 ? QStringLiteral("CD") : QString(); };
    DataPaths::SetInputs(inputs);
    zfs::EnsureStandardDrives();
    zfs::CreateFolder(gHandler.GetPath(1, DataPaths::kDataFolder));
    m_boxes = std::make_unique<win::CMessageBoxResponder>();
}

void CalcFixture::TearDown() {
    m_boxes.reset();
    DataPaths::SetInputs(m_oldPathInputs);
    Sandbox::TearDown();
}

void GrabWindow(QWidget& window, const char* name) {
    const QByteArray folder = qgetenv("ZOVA_GRABS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    window.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') +
                       QString::fromLatin1(name) + QStringLiteral(".png"));
}
