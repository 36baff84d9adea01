#pragma once

// Date and time pickers that take typing as the system's picker does: a click selects the field
// under it (the hours, the minutes, the day, ...) whole, so that the digits typed next replace
// it. Without this a click only puts the caret in the text, where a typed digit makes no time
// and is refused. The keyboard's Tab already reaches a field selected.

class QDateTimeEdit;

namespace DateTimePicker {
void SelectFieldOnClick(QDateTimeEdit* picker);
} // namespace DateTimePicker
