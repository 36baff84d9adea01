#pragma once

// Dialog templates and control ids of the controls' own dialogs. Controls carry their id as their
// objectName so that tests and callers find them by it.

// The calendar pop-up dialog of date fields, its month calendar, and the calendar control a
// date field drops below itself.
constexpr int kIdCalendarPopup = 204;
constexpr int kIdcCalendarPopupMonth = 1127;
constexpr int kIdcEditCalendar = 1005;

// The opacity dialog: its slider and the texts at the slider's ends.
constexpr int kIdOpacityDlg = 202;
constexpr int kIdcOpacitySlider = 1120;
constexpr int kIdcOpacityLowText = 1121;
constexpr int kIdcOpacityHighText = 1122;

// The column Customize dialog: the column list, its move buttons, and the freeze colour's button
// and its label.
constexpr int kIdCustomizeColumnsDlg = 154;
constexpr int kIdcColumnList = 1048;
constexpr int kIdcMoveUp = 3;
constexpr int kIdcMoveDown = 5;
constexpr int kIdcFreezeColourButton = 1050;
constexpr int kIdcFreezeColourLabel = 1119;
