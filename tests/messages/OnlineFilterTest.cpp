// The online filters of the two message windows: defaults, complementary application, the
// stored flags and their damage, and the dialog.

#include "shell/AppSettings.h"
#include "tests/messages/MessageAreaFixture.h"

namespace {

class OnlineFilterTest : public MessageAreaTest {
protected:
    static MessageRecord Record(const char* category) {
        MessageRecord r{};
        std::strncpy(r.category, category, 3);
        return r;
    }
    static bool Shown(const COnlineFilter& f, const char* category, int market = kMarket) {
        return f.IsShown(Record(category), market);
    }
    static void Store(int market, int index, const QString& value) {
        ASSERT_EQ(CAppSettings().WriteOnlineFilter(market, value, index, kMarket), 1);
    }
};

} // namespace

TEST_F(OnlineFilterTest, DefaultsAndComplementaryApplication) {
    COnlineFilter first(0), second(1);
    first.SetPartner(&second);
    second.SetPartner(&first);
    // Nothing stored: the first window's filter shows every category, the second's none.
    for (const char* category : {"SYS", "ORD", "TRD", "TMD", "MAR"}) {
        EXPECT_TRUE(Shown(first, category)) << category;
        EXPECT_FALSE(Shown(second, category)) << category;
    }
    EXPECT_FALSE(Shown(second, ""));
    EXPECT_FALSE(Shown(second, "XYZ")); // a category it does not know is never shown

    // "ORD" ticked in the second: order messages go there, and the first loses them.
    second.Apply(kMarket, {QStringLiteral("ALL"), QStringLiteral("ORD"), QStringLiteral("SYS")});
    EXPECT_TRUE(Shown(second, "ORD"));
    EXPECT_FALSE(Shown(second, "SYS")); // never in the second
    EXPECT_FALSE(Shown(first, "ORD"));
    EXPECT_TRUE(Shown(first, "SYS"));
    EXPECT_TRUE(Shown(first, "TRD"));
    // A record without a category goes to the second only while it has a category ticked.
    EXPECT_TRUE(Shown(second, ""));
    first.Apply(kMarket, {});
    EXPECT_TRUE(Shown(first, "SYS")); // never out of the first
    EXPECT_FALSE(Shown(first, "TRD"));
    EXPECT_TRUE(Shown(second, "TRD"));
    EXPECT_FALSE(Shown(second, "SYS"));
    second.Apply(kMarket, {});
    EXPECT_FALSE(Shown(second, ""));
}

TEST_F(OnlineFilterTest, FlagsAreSavedAndADamagedValueIsReported) {
    {
        COnlineFilter first(0), second(1);
        first.SetPartner(&second);
        second.SetPartner(&first);
        second.Apply(kMarket, {QStringLiteral("TRD"), QStringLiteral("PRT")});
        first.Save(kMarket);
        EXPECT_EQ(second.FlagText(kMarket).left(12), QStringLiteral("000010001000"));
    }
    {
        COnlineFilter first(0), second(1);
        EXPECT_TRUE(Shown(second, "TRD"));
        EXPECT_TRUE(Shown(second, "PRT"));
        EXPECT_FALSE(Shown(second, "ORD"));
        EXPECT_FALSE(Shown(first, "TRD"));
        EXPECT_TRUE(Shown(first, "ORD"));
    }
    EXPECT_TRUE(m_boxes->Boxes().empty());

    // A '2' among the categories read, or a value that is not 100 characters: the message,
    // and no category of that market is shown (but "SYS" in the first).
    Store(kMarket, 0, QStringLiteral("1121") + QString(96, QLatin1Char('1')));
    Store(0, 0, QStringLiteral("111"));
    COnlineFilter damaged(0);
    ASSERT_EQ(m_boxes->Boxes().size(), 2u);
    EXPECT_EQ(m_boxes->Boxes()[0].text,
              QStringLiteral("Registry Filter String Is Tampered . Initialising The String "));
    EXPECT_FALSE(Shown(damaged, "ORD"));
    EXPECT_FALSE(Shown(damaged, "ORD", 0));
    EXPECT_TRUE(Shown(damaged, "SYS"));
    // A damaged character past the categories read is not looked at.
    Store(kMarket, 1, QString(12, QLatin1Char('0')) + QString(88, QLatin1Char('x')));
    COnlineFilter untouched(1);
    EXPECT_EQ(m_boxes->Boxes().size(), 2u);
    EXPECT_FALSE(Shown(untouched, "ORD"));
}

TEST_F(OnlineFilterTest, TheDialogListsTicksAndSaves) {
    // A stored general message brings a category of its own.
    MessageRecord general = Record("GEN");
    general.transCode = 5295;
    ASSERT_EQ(gLocalDB->AddMessageRecord(&general, kMarket), 0);

    COnlineFilterDlg first(0), second(1);
    first.Filter().SetPartner(&second.Filter());
    second.Filter().SetPartner(&first.Filter());
    second.OnInitDialog();
    EXPECT_EQ(second.windowTitle(), QStringLiteral("Online Filter 2"));
    EXPECT_EQ(second.Entries(), (QStringList{"ALL", "SYS", "ORD", "OTH", "SPD", "TRD", "SPR", "VFZ",
                                             "PFZ", "PRT", "MWL", "MAR", "TMD", "GEN"}));
    EXPECT_TRUE(second.SelectedEntries().isEmpty());

    second.SelectAll();
    EXPECT_FALSE(second.SelectedEntries().contains(QStringLiteral("SYS")));
    second.OnApply();
    EXPECT_EQ(second.StatusText(), QStringLiteral("          Filter Applied "));
    EXPECT_TRUE(second.IsShown(Record("GEN"), kMarket));
    EXPECT_FALSE(first.IsShown(Record("GEN"), kMarket));

    first.OnInitDialog();
    EXPECT_EQ(first.SelectedEntries(), QStringList{"SYS"});
    first.OnClearAll();
    EXPECT_EQ(first.SelectedEntries(), QStringList{"SYS"});
    first.OnSave();
    QString value;
    CAppSettings().ReadOnlineFilter(value, kMarket, 1, kMarket);
    EXPECT_TRUE(value.startsWith(QStringLiteral("0111111111111")));
}
