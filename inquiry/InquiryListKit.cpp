#include "inquiry/InquiryListKit.h"

#include "shell/ColourKinds.h"
#include <QFileDialog>

namespace inquiry_kit {

QColor WindowColour(int windowKind, int index) {
    const ColourKinds::KindColours* kind = ColourKinds::Find(windowKind);
    if (!kind || int(kind->reset.size()) <= index)
        return index == 0 ? QColor(100, 150, 0) : Qt::black;
    return win::ToQColor(kind->reset[size_t(index)]);
}

win::COLORREF ToColorRef(const QColor& c) {
    return win::RGB(c.red(), c.green(), c.blue());
}

QString ChooseExportFile(QWidget* owner, const QString& fileName) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv.txt"));
    dialog.setNameFilters(
        {QStringLiteral("Text Files (*.txt)"), QStringLiteral("Comma Separated Files (*.csv)")});
    dialog.selectFile(fileName);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

} // namespace inquiry_kit
