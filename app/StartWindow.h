#pragma once

#include <QMainWindow>
#include <memory>

// Stand-in for the main frame until the application shell is built: an empty main window.
std::unique_ptr<QMainWindow> CreateStartWindow();
