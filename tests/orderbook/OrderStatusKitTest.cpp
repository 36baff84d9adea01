// The status windows' shared pieces: the trade pages, the weighted average price and the popup
// items.

#include "orderbook/OrderStatusKit.h"
#include "platform/win/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {

using namespace OrderStatusKit;

// "a-b" for the trades a page shows, its status text otherwise, "" for nothing.
QString Describe(const TradePage& page) {
    if (!page.show) return page.status;
    return QStringLiteral("%1-%2").arg(page.first).arg(page.first + page.count - 1);
}

TEST(OrderStatusKitTest, TradePages) {
    const struct {
        int count;
        std::vector<int> keys;
        std::vector<const char*> pages;
    } cases[] = {
        // Seven trades: 0-2 on opening, 3-5, 6 alone, then the end.
        {7, {win::VK_NEXT, win::VK_NEXT, win::VK_NEXT}, {"3-5", "6-6", "End of list."}},
        // From the first page End shows the last three; Page Up goes back a page at a time.
        {7,
         {win::VK_END, win::VK_PRIOR, win::VK_PRIOR, win::VK_PRIOR},
         {"4-6", "3-5", "0-2", "First page is being viewed."}},
        // Home from a later page, ignored on the first; End ignored on the last.
        {7,
         {win::VK_HOME, win::VK_NEXT, win::VK_HOME, win::VK_END, win::VK_END},
         {"", "3-5", "0-2", "4-6", ""}},
        // From the lone last trade Page Up shows the page before it.
        {7, {win::VK_NEXT, win::VK_NEXT, win::VK_PRIOR}, {"3-5", "6-6", "3-5"}},
        // Fewer trades than rows, and none.
        {2,
         {win::VK_NEXT, win::VK_END, win::VK_PRIOR},
         {"End of list.", "", "First page is being viewed."}},
        {0, {win::VK_NEXT, win::VK_END, win::VK_HOME}, {"End of list.", "", ""}},
    };
    for (const auto& c : cases) {
        CTradePager pager;
        pager.Reset(c.count);
        const TradePage start = pager.Start();
        EXPECT_EQ(start.count, std::min(c.count, 3));
        for (size_t i = 0; i < c.keys.size(); ++i) {
            const std::optional<TradePage> page = pager.ForKey(c.keys[i]);
            ASSERT_TRUE(page);
            EXPECT_EQ(Describe(*page), QString::fromLatin1(c.pages[i]))
                << c.count << " trades, key " << i;
        }
    }
    CTradePager pager;
    EXPECT_FALSE(pager.ForKey(win::VK_UP));
}

TEST(OrderStatusKitTest, WeightedAverage) {
    EXPECT_FALSE(WeightedAverage({}));
    EXPECT_FALSE(WeightedAverage({{1, 5, 0, 0}})); // priced at 0
    const std::optional<double> average =
        WeightedAverage({{1, 1, 745000000, 0}, {2, 3, 746000000, 0}});
    ASSERT_TRUE(average);
    EXPECT_NEAR(*average, 74.575, 1e-9);
}

TEST(OrderStatusKitTest, PopupItems) {
    PopupSpec spec;
    spec.base = 24000;
    spec.configurationText = QStringLiteral("System Configuration");
    QStringList texts;
    QList<int> ids;
    for (const PopupItem& item : PopupItems(spec)) {
        texts << item.text;
        ids << item.id;
    }
    EXPECT_EQ(texts.join(QLatin1Char('|')),
              QStringLiteral("System Configuration|Preview|Print|Export|Copy||Hide caption"));
    EXPECT_EQ(ids, (QList<int>{24000, 24006, 24002, 24003, 24004, 0, 24001}));
    spec.full = false;
    spec.captionShown = false;
    EXPECT_EQ(PopupItems(spec).size(), 2u);
    EXPECT_EQ(PopupItems(spec)[1].text, QStringLiteral("Show caption"));

    // A greyed item chosen is no command.
    g_fnTrackPopup = [](QWidget*, const std::vector<PopupItem>&) { return 7; };
    EXPECT_EQ(TrackPopup(nullptr, {{7, QStringLiteral("Print"), false}}), 0);
    EXPECT_EQ(TrackPopup(nullptr, {{7, QStringLiteral("Print"), true}}), 7);
    g_fnTrackPopup = nullptr;
}

} // namespace
