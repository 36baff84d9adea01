#pragma once

#include <QString>
#include <functional>

// Errors that the links show to the user in a message box of the link's thread.
// Stand-in for platform/win's MessageBox until that layer exists: the text goes to the log and
// to a sink that tests (and later the real message box) install.
using LinkNoticeSink = std::function<void(const QString& text)>;
void SetLinkNoticeSink(LinkNoticeSink sink);
void ShowLinkNotice(const QString& text);
