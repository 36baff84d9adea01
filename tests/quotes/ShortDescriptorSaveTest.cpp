// Saving a short descriptor: what the database is asked, what the status line says and when the
// selected row takes the name.

#include "quotes/ShortDescriptorSave.h"

#include "localdb/LocalDB.h"
#include "localdb/ShortDescRecords.h"
#include "tests/localdb/ReferenceDbFixture.h"

namespace {

// The tests call SaveShortDescriptor directly, with no dialog, and compare its result with what
// the database holds afterwards. NameOf reads the stored name back, so a reported status can be
// checked against the real effect. The code and slot used for saving must be the ones used for
// reading, hence the two shared constants.
class ShortDescriptorSaveTest : public ReferenceDbFixture {
protected:
    static constexpr int16_t kCode = 1;
    static constexpr int16_t kSlot = 1;

    static std::string NameOf(int32_t token) {
        ShortDescRecord r{};
        // Any nonzero return counts as no name, which keeps a missing record apart from a stored
        // text.
        if (gLocalDB->GetShortDescByToken(kCode, token, &r, kSlot) != 0) return "<none>";
        return r.text;
    }
};

TEST_F(ShortDescriptorSaveTest, SaveTable) {
    struct Case {
        const char* name;
        int32_t token;
        const char* status;
        bool writeName;
        bool added;
        const char* stored; // the token's name afterwards
    };
    // The order of the cases matters, as each one starts from the database the one before it left.
    // An empty name is refused while 1001 has none, but deletes the name once there is one.
    const Case cases[] = {
        {"ALL", 1001, "Invalid Short Descriptor", false, false, "<none>"},
        {"", 1001, "Enter Valid Short Descriptor ", false, false, "<none>"},
        {"UJ", 1001, "Short Descriptor has been Added ", true, true, "UJ"},
        {"UJ", 1001, "Short Descriptor has been Modified ", false, false, "UJ"}, // its own name
        {"UJ", 1002, "Short Descriptor already in use ", false, false, "<none>"},
        {"ABCDEFGHIJKLMNO", 1001, "Short Descriptor has been Modified ", true, false,
         "ABCDEFGHIJKLMNO"},
        {"", 1001, "Short Descriptor has been Deleted ", true, false, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.token));
        const ShortDescSaveResult r = SaveShortDescriptor(c.name, kCode, c.token, kSlot);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.writeName, c.writeName);
        // The list of names needs refilling exactly when the row's name changes; saving a
        // contract's own name again does neither.
        EXPECT_EQ(r.refillNames, c.writeName);
        EXPECT_EQ(r.added, c.added);
        EXPECT_EQ(NameOf(c.token), c.stored);
    }
}

TEST_F(ShortDescriptorSaveTest, RefusedWriteLeavesTheRowAlone) {
    // The name must be stored before writing is blocked: without it the empty name below would be
    // turned down as invalid and never reach the deletion.
    ASSERT_EQ(SaveShortDescriptor("UJ", kCode, 1001, kSlot).status,
              "Short Descriptor has been Added ");
    LockHeldElsewhere refused(IdvRec::SHORT_DESC, LockHeldElsewhere::Writing, kSlot);
    for (const char* name : {"NEW", ""}) {
        SCOPED_TRACE(name);
        const ShortDescSaveResult r = SaveShortDescriptor(name, kCode, 1001, kSlot);
        EXPECT_EQ(r.status, "");
        EXPECT_FALSE(r.writeName);
        EXPECT_FALSE(r.refillNames);
    }
}

} // namespace
