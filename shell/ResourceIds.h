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

// The Customize Toolbar dialog: its button list, move buttons and the look's radio buttons.
constexpr int kIdCustomizeToolbarDlg = 130;
constexpr int kIdcToolbarButtonList = 1033;
constexpr int kIdcToolbarMoveUp = 3;
constexpr int kIdcToolbarMoveDown = 5;
constexpr int kIdc3DLook = 1031;
constexpr int kIdcFlatLook = 1032;

// The General Configuration page of the System Configuration sheet. Each channel group holds a
// protocol list, an address and its call data; the labels of the two fields follow the protocol.
constexpr int kIdGeneralConfig = 131;
constexpr int kIdcConfigName = 1025;
constexpr int kIdcConfigMarket = 1002;
constexpr int kIdcKeyboard = 1003;
constexpr int kIdcLogDrive = 1004;
constexpr int kIdcReportDrive = 1005;
constexpr int kIdcLocalAddress = 1006;
constexpr int kIdcLocalIPAddress = 1010;
constexpr int kIdcServerName = 1128;
constexpr int kIdcKdsIPAddress = 1167;
constexpr int kIdcKdsPort = 1166;
constexpr int kIdcCMProtocol = 1007;
constexpr int kIdcCMAddress = 1008;
constexpr int kIdcCMCallData = 1009;
constexpr int kIdcCDProtocol = 1011;
constexpr int kIdcCDAddress = 1012;
constexpr int kIdcCDCallData = 1013;
constexpr int kIdcInteractiveProtocol = 1014;
constexpr int kIdcInteractiveAddress = 1015;
constexpr int kIdcInteractiveCallData = 1016;
constexpr int kIdcCDAddressLabel = 1017;
constexpr int kIdcCDCallDataLabel = 1018;
constexpr int kIdcInteractiveAddressLabel = 1019;
constexpr int kIdcInteractiveCallDataLabel = 1020;
constexpr int kIdcCMAddressLabel = 1021;
constexpr int kIdcCMCallDataLabel = 1022;

// The User Configuration page.
constexpr int kIdUserConfig = 180;
constexpr int kIdcUserMarket = 1085;
constexpr int kIdcUserId = 1027;
constexpr int kIdcMenu = 1023;
constexpr int kIdcToolbar = 1024;
constexpr int kIdcBroadcastReports = 1032;
constexpr int kIdcInteractiveReports = 1031;
constexpr int kIdcFont = 1150;
constexpr int kIdcFontSize = 1151;
constexpr int kIdcClassicView = 1166;
constexpr int kIdcStandardView = 1167;
constexpr int kIdcResetView = 1168;

// The Appearance Settings page and the Save Theme dialog.
constexpr int kIdColorConfig = 143;
constexpr int kIdcThemeList = 1053;
constexpr int kIdcSaveTheme = 1034;
constexpr int kIdcSchemeList = 1054;
constexpr int kIdcSaveScheme = 1080;
constexpr int kIdcWindowList = 1049;
constexpr int kIdcItemList = 1047;
constexpr int kIdcColourButton = 1050;
constexpr int kIdSaveThemeDlg = 172;
constexpr int kIdcThemeName = 1035;
