#include "platform/fs/Drives.h"
#include "platform/win/MessageBox.h"
#include "services/ApplicationLog.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"

#include <cstdio>
#include <mutex>

namespace {
// Entries of several threads go in one after the other, never into each other.
std::mutex g_logMutex;
} // namespace

std::FILE* CGlobalHandler::OpenApplicationLog() const {
    std::FILE* log = std::fopen(
        zfs::NativePath(QString::fromLatin1(kApplicationLogFile)).toLocal8Bit().constData(), "a+");
    if (!log)
        win::MessageBox(0, QStringLiteral("Error opening Application Log File."),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK);
    return log;
}

void CGlobalHandler::WriteApplicationLog(const QByteArray& text) const {
    // The program's local clock is the exchange's, as in the time stamps of its requests.
    const ExchangeTime::Civil now = ExchangeTime::FromUnix(ExchangeTime::NowUnix());
    char head[96];
    std::snprintf(head, sizeof head, "\n ERROR: Time: %2d:%2d:%2d  Date: %2d/%2d/%4d \n ", now.hour,
                  now.minute, now.second, now.day, now.month, now.year);
    std::lock_guard lock(g_logMutex);
    std::FILE* log = OpenApplicationLog();
    if (!log) return;
    std::fputs(head, log);
    std::fwrite(text.constData(), 1, size_t(text.size()), log);
    std::fputc('\n', log);
    std::fclose(log);
}
