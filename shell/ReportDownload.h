#pragma once

// The report download the logon window asks of the report window (message 1273): the user's
// ids and password and the market, carried in a posted block.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

struct ReportDownloadRequest {
    QString userId; // decimal text
    QString tmId;
    QString password; // may be empty
    std::int16_t market = 1;
};

// The request in a posted block, and back; nothing for a block that does not hold one.
QByteArray PackReportDownloadRequest(const ReportDownloadRequest& request);
std::optional<ReportDownloadRequest> UnpackReportDownloadRequest(QByteArrayView block);
