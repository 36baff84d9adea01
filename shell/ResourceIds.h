#pragma once

// Dialog templates and control ids of the shell's dialogs. Controls carry their id as their
// objectName so that tests and callers find them by it.
constexpr int kIdAboutBox = 150;
constexpr int kIdcAboutVersion1 = 1103;
constexpr int kIdcAboutVersion2 = 1104;
constexpr int kIdcAboutVersion3 = 1105;
constexpr int kIdcAboutLegal = 1119;
constexpr int kIdcAboutTitle1 = 1122;
constexpr int kIdcAboutTitle2 = 1123;
constexpr int kIdcTechSupport = 1035;
constexpr int kIdOk = 1;

constexpr int kIdProgressBox = 206;
constexpr int kIdcProgressBar = 1086;
constexpr int kIdcProgressText = 1149;

// The pane tabs of a child frame: the tab strip, the scroll bar in the tab row and the in-place
// title editor; the pane id of a frame's views; the frame's pane commands and the file-close
// command.
constexpr int kIdcPaneTabs = 102;
constexpr int kIdcPaneScrollBar = 103;
constexpr int kIdcPaneTitleEditor = 7777;
constexpr int kIdFirstPane = 0xE900;
constexpr int kIdAddPane = 50;
constexpr int kIdRenamePane = 51;
constexpr int kIdRemovePane = 52;
constexpr int kIdFileClose = 57602;
