#include "comm/LinkNotice.h"

#include <QDebug>
#include <mutex>

namespace {
std::mutex s_mutex; // guards s_sink: links in several threads may report at once
LinkNoticeSink s_sink;
} // namespace

void SetLinkNoticeSink(LinkNoticeSink sink) {
    std::lock_guard lock(s_mutex);
    s_sink = std::move(sink);
}

void ShowLinkNotice(const QString& text) {
    qWarning().noquote() << "link:" << text;
    std::lock_guard lock(s_mutex);
    if (s_sink) s_sink(text);
}
