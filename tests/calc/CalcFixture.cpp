/*
 * Points the data paths at drive D of the sandbox, creates the market's data folder there and
 * answers message boxes, then undoes this in reverse order.
 */
#include "tests/calc/CalcFixture.h"

#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "services/GlobalHandler.h"
#include "tests/support/SourceTree.h"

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
    // The folder's path is built from the inputs set above, and its drive must exist by now, so
    // this step comes after both.
    zfs::CreateFolder(gHandler.GetPath(1, DataPaths::kDataFolder));
    m_boxes = std::make_unique<win::CMessageBoxResponder>();
}

void CalcFixture::TearDown() {
    m_boxes.reset();
    DataPaths::SetInputs(m_oldPathInputs);
    Sandbox::TearDown();
}

void GrabWindow(QWidget& window, const char* name) {
    if (GrabFolder().isEmpty()) return;
    SaveGrab(window.grab().toImage(), qPrintable(QLatin1String(name) + QStringLiteral(".png")));
}
