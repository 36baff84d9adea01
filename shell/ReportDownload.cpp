/*
 * Packs a report download request into one flat block of bytes and reads it back. Both directions
 * share one packed layout of 29 bytes, so a change to a field changes both together.
 */
#include "shell/ReportDownload.h"

#include "protocol/FieldText.h"
#include "protocol/Wire.h"

namespace {

// User id, member id and password as NUL-ended texts in fixed fields, then the market.
#pragma pack(push, 1)
struct ReportDownloadBlock {
    // With the ending NUL there is room for 11, 5 and 8 characters in the three texts.
    char userId[12];
    char tmId[6];
    char password[9];
    std::int16_t market;
};
#pragma pack(pop)

} // namespace

QByteArray PackReportDownloadRequest(const ReportDownloadRequest& request) {
    // Zeroed first, so the bytes behind short texts are NUL and not leftover memory.
    ReportDownloadBlock block{};
    SetFieldText(block.userId, request.userId.toLatin1());
    SetFieldText(block.tmId, request.tmId.toLatin1());
    SetFieldText(block.password, request.password.toLatin1());
    // Copied in the machine's own byte order, unlike the host's messages.
    block.market = request.market;
    return QByteArray(reinterpret_cast<const char*>(&block), sizeof block);
}

std::optional<ReportDownloadRequest> UnpackReportDownloadRequest(QByteArrayView bytes) {
    const std::optional<ReportDownloadBlock> block = ReadMessage<ReportDownloadBlock>(bytes);
    if (!block) return std::nullopt;
    ReportDownloadRequest request;
    request.userId = QString::fromLatin1(FieldText(block->userId));
    request.tmId = QString::fromLatin1(FieldText(block->tmId));
    request.password = QString::fromLatin1(FieldText(block->password));
    request.market = block->market;
    return request;
}
