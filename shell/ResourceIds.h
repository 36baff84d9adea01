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

// The calendar pop-up dialog of date fields, its month calendar, and the calendar control a
// date field drops below itself.
constexpr int kIdCalendarPopup = 204;
constexpr int kIdcCalendarPopupMonth = 1127;
constexpr int kIdcEditCalendar = 1005;
