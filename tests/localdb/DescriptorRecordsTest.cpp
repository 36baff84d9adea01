// The report generator's index-composition store and the user's short descriptors, whose texts
// the application's pick list follows by combo-box messages.

#include "localdb/IndexReportRecords.h"
#include "localdb/ShellInputs.h"
#include "localdb/ShortDescRecords.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/WinMessages.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QStringList>

namespace {

// The application's short-descriptor pick list: a hidden combo box of texts.
class PickList : public win::CMsgTarget {
public:
    PickList() {
        OnMessage(win::CB_ADDSTRING, [this](win::WPARAM, win::LPARAM text) {
            items << Text(text);
            return win::LRESULT(items.size() - 1);
        });
        OnMessage(win::CB_FINDSTRINGEXACT, [this](win::WPARAM, win::LPARAM text) {
            for (qsizetype i = 0; i < items.size(); ++i)
                if (items[i].compare(Text(text), Qt::CaseInsensitive) == 0) return win::LRESULT(i);
            return win::CB_ERR;
        });
        OnMessage(win::CB_DELETESTRING, [this](win::WPARAM item, win::LPARAM) {
            items.removeAt(qsizetype(item));
            return win::LRESULT(items.size());
        });
        CreateHandle();
    }
    QStringList items;

private:
    static QString Text(win::LPARAM text) {
        return QString::fromLatin1(reinterpret_cast<const char*>(text));
    }
};

class DescriptorRecordsTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        m_list = std::make_unique<win::Final<PickList>>();
        LocalDbShell::Inputs in;
        in.shortDescriptorList = [this] { return m_list->GetSafeHwnd(); };
        LocalDbShell::SetInputs(in);
    }
    void TearDown() override {
        LocalDbShell::SetInputs({});
        m_list.reset();
        ReferenceDbFixture::TearDown();
    }

    static ShortDescText Text(const char* text) {
        ShortDescText t{};
        SetFieldText(t.text, text);
        return t;
    }
    // Gives a contract a text as the Short Descriptor window does: the text goes into the pick
    // list when it was added.
    int16_t Give(int32_t token, const char* text) {
        const int16_t result = Db().AddOrRewriteSecDes(kKind, token, Text(text), 1);
        if (result == 0) m_list->items << text;
        return result;
    }
    static std::string TextOf(int32_t token) {
        ShortDescRecord r{};
        if (Db().GetShortDescByToken(kKind, token, &r, 1) != 0) return "<none>";
        return r.text;
    }

    static constexpr int16_t kKind = 2;
    std::unique_ptr<win::Final<PickList>> m_list;
};

} // namespace

TEST_F(DescriptorRecordsTest, IndexCompositionReadsInKeyOrder) {
    CLocalDB& db = Db();
    IndustryRecord industry{};
    SetFieldText(industry.name, "untouched");
    EXPECT_EQ(db.ReadIndustryIndexFirstRecord(&industry), 1);
    for (const char* name : {"METALS", "BANKS", "ENERGY"}) {
        IndustryRecord r{};
        SetFieldText(r.name, name);
        Store(ComRec::INDUSTRY, r);
    }
    for (const char* sector : {"PRIVATE", "PUBLIC"}) {
        SectorRecord r{};
        SetFieldText(r.industry, "BANKS");
        SetFieldText(r.sector, sector);
        Store(ComRec::SECTOR, r);
    }
    for (const char* sub : {"LARGE", "SMALL"}) {
        SubSectorRecord r{};
        SetFieldText(r.industry, "BANKS");
        SetFieldText(r.sector, "PUBLIC");
        SetFieldText(r.subSector, sub);
        r.value = 7;
        ASSERT_EQ(db.AddSubSectorIndexToLDB(&r), 0);
    }

    ASSERT_EQ(db.ReadIndustryIndexFirstRecord(&industry), 0);
    EXPECT_STREQ(industry.name, "BANKS");
    IndustryKey key{};
    SetFieldText(key.name, "BANKS");
    ASSERT_EQ(db.ReadIndustryRecordGT(key, &industry), 0);
    EXPECT_STREQ(industry.name, "ENERGY");
    SetFieldText(key.name, "C");
    ASSERT_EQ(db.ReadIndustryRecordGE(key, &industry), 0);
    EXPECT_STREQ(industry.name, "ENERGY");
    SetFieldText(key.name, "Z"); // past the last key: the record stays as it was
    EXPECT_EQ(db.ReadIndustryRecordGE(key, &industry), 1);
    EXPECT_STREQ(industry.name, "ENERGY");

    SectorKey sectorKey{};
    SetFieldText(sectorKey.industry, "BANKS");
    SectorRecord sector{};
    ASSERT_EQ(db.ReadSectorRecordGE(sectorKey, &sector), 0);
    EXPECT_STREQ(sector.sector, "PRIVATE");
    SetFieldText(sectorKey.sector, sector.sector);
    ASSERT_EQ(db.ReadSectorRecordGT(sectorKey, &sector), 0);
    EXPECT_STREQ(sector.sector, "PUBLIC");

    SubSectorKey subKey{};
    SetFieldText(subKey.industry, "BANKS");
    SetFieldText(subKey.sector, "PUBLIC");
    SubSectorRecord sub{};
    ASSERT_EQ(db.ReadSubSectorRecordGE(subKey, &sub), 0);
    EXPECT_STREQ(sub.subSector, "LARGE");
    ASSERT_EQ(db.ReadSubSectorRecordGT(subKey, &sub), 0); // the next of the same key
    EXPECT_STREQ(sub.subSector, "SMALL");
    EXPECT_EQ(sub.value, 7);

    {
        LockHeldElsewhere refused(ComRec::SUB_SECTOR, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.AddSubSectorIndexToLDB(&sub), -3);
    }
    EXPECT_EQ(Count(ComRec::SUB_SECTOR), 2);
    LockHeldElsewhere refused(ComRec::INDUSTRY, LockHeldElsewhere::Reading);
    EXPECT_EQ(db.ReadIndustryIndexFirstRecord(&industry), -3);
}

TEST_F(DescriptorRecordsTest, GivingChangingAndTakingTextsKeepsThePickListInStep) {
    CLocalDB& db = Db();
    EXPECT_EQ(db.GetShortDescList(Text("UJ"), kKind, 1001, 1), -2); // the text is free
    EXPECT_EQ(Give(1001, "UJ"), 0);
    EXPECT_EQ(Give(1002, "UF"), 0);
    EXPECT_EQ(m_list->items, (QStringList{"UJ", "UF"}));

    // Whose text is it?
    EXPECT_EQ(db.GetShortDescList(Text("UJ"), kKind, 1001, 1), 0);
    EXPECT_EQ(db.GetShortDescList(Text("UJ"), kKind, 1002, 1), 5);

    // A new text for a contract replaces its old one, in the store and in the pick list.
    EXPECT_EQ(Give(1001, "USDJAN"), 6);
    EXPECT_EQ(TextOf(1001), "USDJAN");
    EXPECT_EQ(m_list->items, (QStringList{"UF", "USDJAN"}));
    ShortDescRecord r{};
    EXPECT_EQ(db.GetShortDescText(Text("UJ"), &r, 1), -2);
    ASSERT_EQ(db.GetShortDescText(Text("USDJAN"), &r, 1), 0);
    EXPECT_EQ(r.token, 1001);
    ASSERT_EQ(db.GetShortDescByNo(1002, &r, 1), 0);
    EXPECT_STREQ(r.text, "UF");
    EXPECT_EQ(r.tokenKind, kKind);
    EXPECT_EQ(Count(IdvRec::SHORT_DESC, 1), 2);

    // A text is cut to its field.
    EXPECT_EQ(Give(1003, "ABCDEFGHIJKLMNOPQRST"), 0);
    EXPECT_EQ(TextOf(1003), "ABCDEFGHIJKLMNO");

    // Taking a text away; a contract without one leaves the pick list alone.
    EXPECT_EQ(db.DeleteLDBSecDes(kKind, 1002, 1), 0);
    EXPECT_EQ(TextOf(1002), "<none>");
    EXPECT_EQ(m_list->items, (QStringList{"USDJAN", "ABCDEFGHIJKLMNOPQRST"}));
    EXPECT_EQ(db.DeleteLDBSecDes(kKind, 1002, 1), 5);
    EXPECT_EQ(m_list->items.size(), 2);

    // Without a pick list the store changes all the same.
    LocalDbShell::SetInputs({});
    EXPECT_EQ(Give(1001, "UJ"), 6);
    EXPECT_EQ(TextOf(1001), "UJ");
}

TEST_F(DescriptorRecordsTest, RefusedLocksChangeNothingAndSaySo) {
    // A refused lock used to answer 0: "added", "deleted", or "the text is free".
    CLocalDB& db = Db();
    ASSERT_EQ(Give(1001, "UJ"), 0);
    {
        LockHeldElsewhere refused(IdvRec::SHORT_DESC, LockHeldElsewhere::Writing, 1);
        EXPECT_EQ(db.AddOrRewriteSecDes(kKind, 1001, Text("NEW"), 1), -3);
        EXPECT_EQ(db.AddOrRewriteSecDes(kKind, 1002, Text("NEW"), 1), -3);
        EXPECT_EQ(db.DeleteLDBSecDes(kKind, 1001, 1), -3);
        EXPECT_EQ(db.AddShortDescRecords({ShortDescRecord{1003, "X", kKind, {}}}, 1), -3);
    }
    EXPECT_EQ(TextOf(1001), "UJ");
    EXPECT_EQ(Count(IdvRec::SHORT_DESC, 1), 1);
    EXPECT_EQ(m_list->items, QStringList{"UJ"});

    LockHeldElsewhere refused(IdvRec::SHORT_DESC, LockHeldElsewhere::Reading, 1);
    EXPECT_EQ(db.GetShortDescList(Text("UJ"), kKind, 1002, 1), -3);
    QList<QByteArray> names;
    EXPECT_EQ(db.GetMultipleSDName({ContractRecord{}}, names, kKind, 1), -3);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(DescriptorRecordsTest, ListsOfTexts) {
    CLocalDB& db = Db();
    std::vector<ShortDescRecord> list;
    EXPECT_EQ(db.GetSDInfo(Text("U"), list, 1), 5);
    EXPECT_EQ(db.AddShortDescRecords({}, 1), 0);
    EXPECT_EQ(db.AddShortDescRecords({ShortDescRecord{1001, "UJ", kKind, {}},
                                      ShortDescRecord{1002, "EJ", kKind, {}},
                                      ShortDescRecord{1003, "UF", kKind, {}}},
                                     1),
              0);

    // Texts by prefix, in text order.
    EXPECT_EQ(db.GetSDInfo(Text("U"), list, 1), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].text, "UF");
    EXPECT_STREQ(list[1].text, "UJ");
    list.clear();
    EXPECT_EQ(db.GetSDInfo(Text("F"), list, 1), 5); // texts sort after it, none begins with it
    EXPECT_TRUE(list.empty());

    // One name per contract asked for, empty where it has none; the answer tells of the last.
    std::vector<ContractRecord> contracts(3);
    contracts[0].token = 1002;
    contracts[1].token = 1009;
    contracts[2].token = 1001;
    QList<QByteArray> names;
    EXPECT_EQ(db.GetMultipleSDName(contracts, names, kKind, 1), 0);
    EXPECT_EQ(names, (QList<QByteArray>{"EJ", "", "UJ"}));
    names.clear();
    EXPECT_EQ(db.GetMultipleSDName({contracts[1]}, names, kKind, 1), -2);
    EXPECT_EQ(names, QList<QByteArray>{""});
    names.clear();
    EXPECT_EQ(db.GetMultipleSDName(contracts, names, kKind + 1, 1), -2); // another market type

    // Every record in record order; the answer is -2 all the same.
    EXPECT_EQ(db.ReadAllShortDesc(list, 1), -2);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].token, 1002);
}
