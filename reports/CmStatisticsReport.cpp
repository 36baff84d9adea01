#include "reports/CmReportGenerator.h"

#include "resources/StringIds.h"

void CCmReportGenerator::PrintFootnote(QByteArrayView packet) {
    Q_UNUSED(packet);
    ++m_Print.row;
    if (m_Print.linesPerPage > 0 && m_Print.row >= m_Print.linesPerPage) {
        m_PrinterDC.EndPage();
        m_PrinterDC.StartPage();
        m_Print.row = 1;
    }
    PrintTextAt(m_Print.charWidth, m_Print.row * m_Print.lineHeight,
                QStringLiteral("* Indicates that the specified price is on account of trades in "
                               "segment(s) other than regular EQ/BE/AE segment."),
                m_Context.font);
    ++m_Print.row;
}
