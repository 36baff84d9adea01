#include "printing/SlipPrinter.h"

#include "platform/win/MessageBoxTypes.h"
#include "printing/PrintFonts.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"

#include <QFont>

void CSlipPrinter::CreateSlipFonts(QFont& valueFont, QFont& labelFont) {
    valueFont = DefaultPrinterFont();
    valueFont.setWeight(QFont::Light);
    labelFont = DefaultPrinterFont();
    labelFont.setWeight(QFont::Bold);
}

void CSlipPrinter::ShowPrintError() {
    gHandler.ShowMessage(0, IDS_CANNOT_START_PRINT_JOB, win::MB_OK | win::MB_ICONWARNING, 0,
                         nullptr);
}
