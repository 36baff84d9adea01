#pragma once

#include "marketwatch/MarketWatchRecords.h"
#include "marketwatch/MarketWatchStoreFile.h"
#include "shell/MDIChildView.h"

#include <QByteArrayView>

class CGGrid;

// The market-watch store window: keeps the user's market watches from one logon to the next in
// the individual database's market-watch store (a list entry per row, a price snapshot per
// watched contract) and, as a fallback that survives a database made anew, in the store file of
// the user and market. It rebuilds the store when it is made at logon, stores single rows and
// whole market watches when they ask, writes the store file when it ends, and keeps values of
// the broadcast that the market watches show.
//
// A hidden view of window kind 14 that lives in a worker thread: its messages run on that thread,
// on the thread's databases of the current market. It reads a market watch's grid only while the
// market watch waits for its answer.
class CMktWatchDBHandler : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    CMktWatchDBHandler();

    int GetWindowId() override { return MakeWindowId(); }

private:
    // Creation and end.
    void RebuildStore();
    bool StoreIsConsistent(int market) const;
    void EmptyStore(int market, bool rowsToo) const;
    void FillStore(int market) const;
    void LoadStoreFile(int market) const;
    void WriteStoreFile(int market) const;

    // Messages.
    win::LRESULT OnRowNotice(win::WPARAM wParam, win::LPARAM block);
    win::LRESULT OnStoreRequest(const MWStoreRequest& request, const CGGrid* grid);
    win::LRESULT OnSaveSettings(win::WPARAM market, win::LPARAM reason);
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM block);

    // Store requests.
    bool FreeEntries(int id, int first, int market) const;
    void SaveGrid(const MWStoreRequest& request, const CGGrid& grid) const;
    // The row record that a stored entry needs: the one stored, else one its contract names.
    bool KeepRowRecord(const MwListRecord& entry, int market) const;
    MwRowRecord RowImage(const CGGrid& grid, int row, int marketType) const;

    // Broadcast values.
    void StoreTickerRecords(QByteArrayView message, bool all) const;
    void StoreRoundRobin(QByteArrayView message) const;
    void StoreUnderlyingOI(QByteArrayView message) const;
    void StoreQuoteReply(QByteArrayView message, int market) const;
    void ReportSkipped(const QString& path, const std::vector<int>& lines) const;
};
