#pragma once

// What the local database's logon and expiry-list operations need of the application data,
// which lives in the shell above this library; the shell installs the accessors at start-up.
// Unset accessors answer: the individual database cannot be opened or closed, nobody is logged
// on, user values are empty, the expiry table and lists are not there, no market is current,
// member ids are empty and the debarred-clients flag is not kept.

#include "platform/win/Win.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace LocalDbShell {

struct Inputs {
    // Open or close the individual database of a market on the calling thread: 1 done.
    std::function<int(int market)> openIndividualDatabase;
    std::function<int(int market)> closeIndividualDatabase;
    // How many markets are logged on now.
    std::function<int()> loggedOnMarketCount;
    // A user value of the market's user (empty when missing).
    std::function<QString(const QString& name, int market)> readUserValue;
    // Files the contract expiries (host times, ascending) into the per-month expiry table.
    std::function<void(const QList<int32_t>& expiries)> setExpiryTable;
    // The application's hidden combo boxes of expiry texts: every expiry and expiry pair, and
    // only the expiries after today. They take the combo-box messages of their owner thread.
    std::function<win::HWND()> expiryList;
    std::function<win::HWND()> futureExpiryList;

    // --- initialisation mark and short descriptors ---
    // Opens the common database on the calling thread for the market's install drive and
    // records it as open there: 1 done.
    std::function<int(int market)> openCommonDatabase;
    // The application's hidden short-descriptor pick list that the main frame owns; it takes
    // the combo-box messages of its owner thread. 0 while there is none.
    std::function<win::HWND()> shortDescriptorList;
    // --- order-entry support records ---
    // The trading member id of a market's session (up to 5 characters), and the current market
    // index (the market most recently logged on).
    std::function<QByteArray(int market)> tradingMemberId;
    std::function<int()> currentMarket;
    // Sets the application's debarred-clients flag: 1 while debarred clients may exist.
    std::function<void(int32_t flag)> setDebarredClientsFlag;
    // Tells the dealer a line in the message area (from any thread).
    std::function<void(const QString& text)> tellUser;
};

// Installs the accessors (main thread, before the worker threads start); read-only after.
void SetInputs(Inputs inputs);
const Inputs& GetInputs();

// The trading member id of a market's session: the logged-on user's broker id (empty while
// none is installed).
QByteArray TradingMemberId(int market);

} // namespace LocalDbShell
