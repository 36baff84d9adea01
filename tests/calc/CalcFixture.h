#pragma once

// A sandbox whose data folder lives on drive D, with a box responder, for the calculators'
// tests; and the grab of a window when ZOVA_GRABS names a folder.

#include "platform/win/MessageBox.h"
#include "services/DataPaths.h"
#include "tests/support/Sandbox.h"

#include <memory>

class QWidget;

class CalcFixture : public Sandbox {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<win::CMessageBoxResponder> m_boxes;

private:
    DataPaths::Inputs m_oldPathInputs;
};

// Saves the window's picture as <ZOVA_GRABS>/<name>.png when the variable is set.
void GrabWindow(QWidget& window, const char* name);
