/*
 * Keeps a window's colours in blocks that other code reaches by window handle, and a map of
 * initial records keyed by kind and instance. One process-wide mutex covers all of it, so a call
 * sees colours and attachments in a consistent state. The static Read and Write find a block
 * through a shared table that Attach and Detach maintain, and they return false rather than copy
 * part of what was asked.
 */
#include "shell/ColourBlock.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

// The colour lock: guards every block's colours and handle, the table below and the initial
// colour records.
std::mutex& ColourLock() {
    static std::mutex lock;
    return lock;
}

// Handle -> the block attached to it; under the colour lock.
std::unordered_map<win::HWND, CColourBlock*>& Attached() {
    // Allocated once and never deleted, so a block with static lifetime can still remove itself
    // from the table while the program exits.
    static auto* table = new std::unordered_map<win::HWND, CColourBlock*>;
    return *table;
}

} // namespace

CColourBlock::CColourBlock(int count)
    : m_nCount(std::max(0, count)), m_Colours(static_cast<std::size_t>(m_nCount), 0) {}

CColourBlock::~CColourBlock() {
    Detach();
}

win::COLORREF CColourBlock::Colour(int index) const {
    const std::lock_guard guard(ColourLock());
    return index >= 0 && index < m_nCount ? m_Colours[static_cast<std::size_t>(index)] : 0;
}

CColourBlock::Colours CColourBlock::Get() const {
    const std::lock_guard guard(ColourLock());
    return m_Colours;
}

void CColourBlock::Set(int index, win::COLORREF colour) {
    const std::lock_guard guard(ColourLock());
    if (index >= 0 && index < m_nCount) m_Colours[static_cast<std::size_t>(index)] = colour;
}

void CColourBlock::Set(const Colours& colours) {
    const std::lock_guard guard(ColourLock());
    std::copy_n(colours.begin(), std::min(colours.size(), m_Colours.size()), m_Colours.begin());
}

void CColourBlock::Attach(win::HWND hwnd) {
    const std::lock_guard guard(ColourLock());
    auto& table = Attached();
    // A block's m_hWnd is set exactly while the table maps that handle to it, which is why the old
    // entry can be erased without checking whose it is.
    if (m_hWnd) table.erase(m_hWnd);
    m_hWnd = hwnd;
    if (hwnd) {
        CColourBlock*& entry = table[hwnd];
        // The displaced block forgets its handle; otherwise its destructor would later erase the
        // entry that now belongs to this block.
        if (entry && entry != this) entry->m_hWnd = 0;
        entry = this;
    }
}

void CColourBlock::Detach() {
    Attach(0);
}

bool CColourBlock::Read(win::HWND hwnd, int count, Colours& colours) {
    const std::lock_guard guard(ColourLock());
    const auto it = Attached().find(hwnd);
    if (!hwnd || it == Attached().end() || count < 0 || it->second->m_nCount < count) return false;
    const Colours& own = it->second->m_Colours;
    colours.assign(own.begin(), own.begin() + count);
    return true;
}

bool CColourBlock::Write(win::HWND hwnd, const Colours& colours) {
    const std::lock_guard guard(ColourLock());
    const auto it = Attached().find(hwnd);
    if (!hwnd || it == Attached().end() ||
        static_cast<std::size_t>(it->second->m_nCount) < colours.size())
        return false;
    std::copy(colours.begin(), colours.end(), it->second->m_Colours.begin());
    return true;
}

CColourBlock::Colours CInitialColourRecords::Get(int kind, int instance, int count) const {
    const std::lock_guard guard(ColourLock());
    CColourBlock::Colours colours(static_cast<std::size_t>(std::max(0, count)), 0);
    if (const auto it = m_Records.find({kind, instance}); it != m_Records.end())
        std::copy_n(it->second.begin(), std::min(it->second.size(), colours.size()),
                    colours.begin());
    return colours;
}

void CInitialColourRecords::Set(int kind, int instance, const CColourBlock::Colours& colours) {
    const std::lock_guard guard(ColourLock());
    CColourBlock::Colours& record = m_Records[{kind, instance}];
    // Records only grow: setting 2 colours into a record of 4 replaces the first two and keeps the
    // rest.
    if (record.size() < colours.size()) record.resize(colours.size(), 0);
    std::copy(colours.begin(), colours.end(), record.begin());
}

void CInitialColourRecords::Clear() {
    const std::lock_guard guard(ColourLock());
    m_Records.clear();
}
