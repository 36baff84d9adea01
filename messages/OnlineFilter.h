#pragma once

// The online filter of one message window: per market a map from message category to a flag
// index and 100 category flags, which decide whether a live message goes to the second message
// window. The message server keeps two, one per window, and they are complementary: applying a
// selection to one writes the opposite flags into the other. The flags persist in the user's
// settings as 100 digits per market and filter.

#include "localdb/MessageRecords.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class COnlineFilter {
public:
    static constexpr int kFlagCount = 100;
    static constexpr int kMarkets = 2;
    static constexpr const char* kTamperText =
        "Registry Filter String Is Tampered . Initialising The String ";
    static constexpr const char* kSystemCategory = "SYS";
    // The host codes whose stored messages bring categories of their own.
    static constexpr int16_t kCategoryCodes[3] = {6501, 5295, 6502};

    // Builds the category maps and loads the flags stored for this filter (index 0 or 1).
    explicit COnlineFilter(int filterIndex);

    int Index() const { return m_nFilterIndex; }
    // The other filter of the pair, which Apply keeps complementary; not owned.
    void SetPartner(COnlineFilter* partner) { m_pPartner = partner; }

    // Whether a message of the market goes to this filter's window: a record without a
    // category when any category is ticked, else when its category is known and ticked.
    bool IsShown(const MessageRecord& record, int market) const;

    // The categories of a market as the filter lists them: the fixed ones, "TMD", then those
    // found in stored messages (empty ones left out), each once.
    QStringList Categories(int market) const;
    bool IsTicked(int market, const QString& category) const;
    bool NoneSelected(int market) const { return m_bNoneSelected[size_t(market)] != 0; }
    // Adds the categories of the market's stored general and journal messages that the map
    // lacks, unticked.
    void AddStoredCategories(int market);

    // The selection of the market's list becomes its flags ("SYS" ticked in filter 0, never in
    // filter 1; texts that name no category tick nothing); the partner takes the opposite of
    // every flag of both markets.
    void Apply(int market, QStringList selected);
    // Writes both filters' flags of both markets into the settings of the market's user.
    void Save(int market) const;

    // The stored value of one market's flags: 100 digits.
    QString FlagText(int market) const;

private:
    void Load();
    void ForceSystem();

    // The GUI thread only: the formatter's main-thread path, the reads of the stored lines and
    // the dialogs ask it.
    int m_nFilterIndex;
    COnlineFilter* m_pPartner = nullptr;
    std::array<std::array<int16_t, kFlagCount>, kMarkets> m_Flags{};
    std::array<int, kMarkets> m_bNoneSelected{};
    std::array<QHash<QString, int>, kMarkets> m_CategoryIndex;
    std::array<QStringList, kMarkets> m_FixedCategories;
    std::array<QStringList, kMarkets> m_ExtraCategories;
    std::array<int, kMarkets> m_nCategoryCount{};
};
