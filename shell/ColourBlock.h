#pragma once

// A window's colour block: the colours of a window kind that the colour scheme copies whole, in
// the kind's item order. A window of a kind with colours holds one and attaches it to its handle;
// the colour scheme reaches a block only through that handle, and tells the window by message
// 1280 (colours changed), after which the window repaints from its block.
//
// The colour scheme runs on the GUI thread while windows owned by worker threads read their own
// colours on theirs. So every block, the initial colour records and the table of attached blocks
// share one process-wide lock: a reader never sees a block half written, and a block detached by
// its window's end is never touched again.

#include "platform/win/Color.h"

#include <map>
#include <vector>

class CColourBlock {
public:
    using Colours = std::vector<win::COLORREF>;

    // A block of `count` colours, all 0.
    explicit CColourBlock(int count);
    // Detaches the block from its handle.
    ~CColourBlock();
    CColourBlock(const CColourBlock&) = delete;
    CColourBlock& operator=(const CColourBlock&) = delete;

    int Count() const { return m_nCount; }
    // One colour (0 for an index outside the block), or all of them.
    win::COLORREF Colour(int index) const;
    Colours Get() const;
    void Set(int index, win::COLORREF colour);
    // Writes the first colours of the block; colours beyond the block are not taken.
    void Set(const Colours& colours);

    // Makes the block the colour block of the window with this handle (one block per handle; a
    // later block replaces an earlier one), or of none.
    void Attach(win::HWND hwnd);
    void Detach();

    // The first `count` colours of the block attached to a handle; false, `colours` untouched,
    // when no block is attached or it holds fewer colours.
    static bool Read(win::HWND hwnd, int count, Colours& colours);
    // Writes the colours into the start of the block attached to a handle; false, nothing
    // written, when no block is attached or it holds fewer colours.
    static bool Write(win::HWND hwnd, const Colours& colours);

private:
    const int m_nCount;
    Colours m_Colours;    // under the colour lock
    win::HWND m_hWnd = 0; // under the colour lock
};

// The colour blocks by window kind and instance that windows of some kinds copy when they are
// created; the colour scheme reads them from and writes them to its files. Under the colour lock.
class CInitialColourRecords {
public:
    // The first `count` colours of a record, 0 where it holds none.
    CColourBlock::Colours Get(int kind, int instance, int count) const;
    // Writes the colours into the start of a record, which grows to hold them.
    void Set(int kind, int instance, const CColourBlock::Colours& colours);
    void Clear();

private:
    std::map<std::pair<int, int>, CColourBlock::Colours> m_Records;
};
