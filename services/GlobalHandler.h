#pragma once

#include "services/MarketWatchRegistry.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// CGlobalHandler: the one application-wide service object (gHandler). Its operations are
// grouped below by area; each group is implemented in its own GlobalHandler<Area>.cpp.

class CGlobalHandler {
public:
    CGlobalHandler();
    virtual ~CGlobalHandler();
    CGlobalHandler(const CGlobalHandler&) = delete;
    CGlobalHandler& operator=(const CGlobalHandler&) = delete;

    // --- message blocks ---

    // --- host message header and byte order ---

    // --- characters, texts and input checks ---

    // --- host time, dates and their texts ---

    // --- prices and numbers ---

    // --- book types, market types, status letters, months ---

    // --- code texts and message boxes ---

    // --- option pricing and implied volatility ---

    // --- treasury-bill futures and bond arithmetic ---

    // --- spread and cross-currency quotes ---

    // --- market-watch registry, delimited fields, rectangles, broadcast streams ---
    int AddMarketWatch(const QString& name, int rows);
    int FindMarketWatch(int id) const;
    int GetMarketWatchName(int id, QString& name) const;
    int RenameMarketWatch(int id, const QString& name);
    int GetMarketWatchRows(int id) const;
    int UpdateMarketWatch(int id, int rows);
    int CountMarketWatches() const;
    int GetMarketWatchIds(std::vector<std::uint32_t>& ids) const;
    int GetClosedMarketWatchIds(std::vector<std::uint32_t>& ids,
                                const MarketWatchRegistry& registry) const;
    int NextMarketWatchId() const;
    int FirstFreeMarketWatch() const;
    int GetSelectedContract(ContractDescriptor& out) const;

    // Field n (from 0) of a text whose fields each end with the delimiter.
    int GetToken(int n, const QString& text, QString& out, const QString& delim) const;
    // "left,top,right,bottom" into a rectangle whose width is right - left and height
    // bottom - top; 1 when it is not empty.
    int ParseRect(const QString& text, QRect& rect) const;
    // Mode 0: market -> broadcast stream number; mode 1: stream number -> market; else -1.
    int GetBroadcastStream(int value, int mode) const;

    // The market-watch registry and the selected contract that the operations above keep, and
    // the broadcast stream number of each market (the network windows store the ones they use).
    // Written and read on the GUI thread only.
    MarketWatchRegistry m_MarketWatchRegistry;
    ContractDescriptor m_SelectedContract{};
    int m_nBcastStream[2] = {4, 6};

    // Stand-in until the network profile of the default market's connection entry exists: the
    // first X.25 address text of a channel (2 for market 0, 3 for market 1). Unset means no
    // address is configured.
    std::function<QString(int channel)> m_fnChannelX25Address;

private:
};

extern CGlobalHandler& gHandler;
