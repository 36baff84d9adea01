#pragma once

// What the calculators' dialogs share: number fields that keep to a number of integer digits
// and decimals as the user types, and the caption of their boxes.

class QLineEdit;

namespace CalcFields {

inline constexpr char kBoxCaption[] = "ZOVA-CDS";

// Runs the application's numeric check on every change of the field's text.
void KeepNumeric(QLineEdit* field, int integerDigits, int decimals);

} // namespace CalcFields
