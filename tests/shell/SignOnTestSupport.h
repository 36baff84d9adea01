#pragma once

// A sign-on handler whose outlets record instead of acting, and builders of host messages as
// the network windows deliver them (header in local order, body most significant byte first).

#include "protocol/MessageHeader.h"
#include "shell/SignOnHandler.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

class RecordingSignOnHandler : public CSignOnHandler {
public:
    std::vector<QByteArray> posted;
    std::vector<uint16_t> subCodes;
    std::vector<std::pair<win::UINT, win::WPARAM>> sentToFrame, postedToFrame, toBroadcast;
    std::vector<QByteArray> giveUps;
    QStringList boxes;
    int postResult = 1;
    int openResult = 1;
    int ownOpenResult = 1;
    int restoreResult = 0;
    int restores = 0;

    // The codes of the requests posted, in order.
    std::vector<int> PostedCodes() const {
        std::vector<int> codes;
        for (const QByteArray& r : posted) {
            int16_t code = 0;
            std::memcpy(&code, r.constData() + offsetof(MessageHeader, transCode), sizeof code);
            codes.push_back(code);
        }
        return codes;
    }

protected:
    int PostRequest(const QByteArray& request, uint16_t subCode) override {
        if (postResult) {
            posted.push_back(request);
            subCodes.push_back(subCode);
        }
        return postResult;
    }
    int OpenSessionDatabases() override { return openResult; }
    int OpenOwnIndividualDatabase() override { return ownOpenResult; }
    int RestoreCommonDatabase() override {
        ++restores;
        return restoreResult;
    }
    void SendToMainFrame(win::UINT m, win::WPARAM w) override { sentToFrame.emplace_back(m, w); }
    void PostToMainFrame(win::UINT m, win::WPARAM w) override { postedToFrame.emplace_back(m, w); }
    void PostToBroadcastWindows(win::UINT m, win::WPARAM w) override {
        toBroadcast.emplace_back(m, w);
    }
    void ForwardGiveUp(QByteArrayView message) override {
        giveUps.push_back(message.toByteArray());
    }
    void ShowErrorBox(const QString& text) override { boxes << text; }
};

// A host message of `size` bytes as a network window hands it on.
class HostMsg {
public:
    HostMsg(int16_t code, int size, int16_t error = 0, int32_t logTime = 0) : m(size, '\0') {
        MessageHeader h{};
        h.transCode = code;
        h.errorCode = error;
        h.logTime = logTime;
        h.length = int16_t(size);
        h.twoChars[0] = h.twoChars[1] = ' ';
        std::memcpy(m.data(), &h, sizeof h);
    }
    HostMsg& I16(int at, int v) {
        m[at] = char((v >> 8) & 0xFF);
        m[at + 1] = char(v & 0xFF);
        return *this;
    }
    HostMsg& I32(int at, qint64 v) {
        for (int i = 0; i < 4; ++i)
            m[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
        return *this;
    }
    HostMsg& Byte(int at, int v) {
        m[at] = char(v);
        return *this;
    }
    // Blank-padded text of a width.
    HostMsg& Text(int at, int width, const char* text) {
        const int n = int(std::strlen(text));
        for (int i = 0; i < width; ++i)
            m[at + i] = i < n ? text[i] : ' ';
        return *this;
    }
    HostMsg& HeaderChar(char c) {
        m[offsetof(MessageHeader, twoChars)] = c;
        return *this;
    }
    // The message with its header in wire order, as a 7304 carries it.
    QByteArray Wire() const {
        QByteArray w = m;
        for (const int at : {4, 10, 12, 38}) {
            const int width = at == 4 ? 4 : 2;
            std::reverse(w.begin() + at, w.begin() + at + width);
        }
        return w;
    }
    QByteArray m;
};
