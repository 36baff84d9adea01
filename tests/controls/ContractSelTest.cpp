// The contract-selection dialog and page on a fixture database: list fills by flags, fields by
// instrument class, the strike and date keystroke rules, the expiry as host time and the
// pre-fill from the selected contract.

#include "tests/controls/ControlsTestSupport.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include "controls/ContractSelDlg.h"
#include "controls/ContractSelPage.h"
#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "services/GlobalHandler.h"
#include "services/InstrumentIdMap.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

#include <cstring>

namespace {

using ContractSel::CheckDateText;
using ContractSel::CheckStrikeText;
using ContractSel::StrikeRule;

// The contract controls of a template, in the order a dealer fills them.
template <class Base> void BuildTemplate(Base& form) {
    // The symbol and expiry edits already belong to the form and are only placed in the layout
    // here, which makes them its children. The other controls are created here and named after
    // their id, so that they can be looked up by it.
    auto* layout = new QFormLayout(&form);
    const auto combo = [&](int id, const char* label) {
        auto* box = new QComboBox(&form);
        box->setObjectName(win::DialogItemName(id));
        layout->addRow(QString::fromLatin1(label), box);
    };
    const auto edit = [&](int id, const char* label) {
        auto* field = new QLineEdit(&form);
        field->setObjectName(win::DialogItemName(id));
        layout->addRow(QString::fromLatin1(label), field);
    };
    combo(ContractCtl::MarketType, "Market Type");
    combo(ContractCtl::Instrument, "Instrument");
    layout->addRow(QStringLiteral("Symbol"), &form.SymbolEdit());
    edit(ContractCtl::Series, "Series");
    layout->addRow(QStringLiteral("Expiry Date"), &form.ExpiryEdit());
    edit(ContractCtl::Strike, "Strike Price");
    combo(ContractCtl::OptionType, "Option Type");
}

class TestDlg : public CContractSelDlg {
public:
    // The controls are made after the base constructor has finished, so the tests call the fill
    // and enable functions themselves once the object exists.
    TestDlg() : CContractSelDlg(300, nullptr) { BuildTemplate(*this); }
};

// The page counterpart with the same controls, used to compare the page's own fills with those of
// the dialog and to read the expiry as host time.
class TestPage : public CContractSelPage {
public:
    TestPage() : CContractSelPage(301, 0) { BuildTemplate(*this); }
};

// Supplies five instruments to work on and small helpers that find, read and operate the controls
// by id.
class ContractSelTest : public ReferenceDbFixture {
protected:
    // Each instrument is entered under the same id in two places, the stored record and the global
    // name map. The base set-up comes first and its tear-down last, so the fixture's database
    // spans both.
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        for (const auto& [id, name] : std::vector<std::pair<int16_t, const char*>>{
                 {1, "EQUITY"}, {2, "INDEX"}, {201, "FUTCUR"}, {202, "FUTIRD"}, {1001, "OPTCUR"}}) {
            Store(Instrument(id, name));
            gInstrumentIdMap().Set(name, id);
        }
    }
    // The selected contract and the finder are global and outlive a test. Left set, they would
    // pre-fill the dialog of whichever test runs next.
    void TearDown() override {
        gHandler.m_SelectedContract = {};
        CContractSelDlg::SetSelectedContractFinder(nullptr);
        ReferenceDbFixture::TearDown();
    }

    // The cast gives null for a control of another type, so the id has to be one that
    // BuildTemplate makes as a combo box. Edit has the same condition for line edits.
    template <class Form> static QComboBox* Combo(Form& form, int id) {
        return qobject_cast<QComboBox*>(win::GetDlgItem(&form, id));
    }
    template <class Form> static QLineEdit* Edit(Form& form, int id) {
        return qobject_cast<QLineEdit*>(win::GetDlgItem(&form, id));
    }
    static QStringList Items(QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    // Qt emits `activated` only when the user picks an entry, not on setCurrentIndex, so the
    // signal is sent by hand to reach the code that reacts to a choice. The text has to be in the
    // list: otherwise the index is -1 and the selection is cleared.
    static void Choose(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // Writes the global selected contract, which the dialog reads when no finder is installed.
    // Clearing the descriptor first keeps the end of a longer earlier text from remaining behind a
    // shorter one.
    static void Describe(const char* letter, const char* instrument, const char* symbol,
                         const char* expiry, const char* strike, const char* optionType) {
        ContractDescriptor& d = gHandler.m_SelectedContract;
        d = {};
        // Each text is copied with its closing null and without a length check, so it must end
        // before the next offset. The instrument has bytes 2 to 8, seven in all, which "FUTCUR"
        // fills exactly with its six letters and the null.
        for (const auto& [offset, text] : {std::pair{0, letter},
                                           {2, instrument},
                                           {9, symbol},
                                           {34, expiry},
                                           {46, strike},
                                           {58, optionType}})
            std::strcpy(d.bytes + offset, text);
    }
};

TEST_F(ContractSelTest, InstrumentListsFollowTheFillFlags) {
    TestDlg dlg;
    TestPage page;
    // The rows whose flags hold 0x10 (0x1F and 0x5F) end with no selection, the others on entry 0.
    // Bit 0x01 brings "ALL" in the dialog and in the page's full fill (0x0D), but not in the
    // page's plain fill, as 0x5F shows. With 0x25 the dialog's first entry is blank instead.
    const struct {
        bool page;
        bool ex; // the page's full fill
        uint32_t flags;
        QStringList items;
        int selected;
    } cases[] = {
        {false, false, 0x1F, {"ALL", "EQUITY", "FUTCUR", "FUTIRD", "INDEX", "OPTCUR"}, -1},
        {false, false, 0x41, {"ALL", "EQUITY"}, 0},
        {false, false, 0x25, {"", "FUTCUR", "FUTIRD"}, 0},
        {true, false, 0x0C, {"FUTCUR", "FUTIRD", "OPTCUR"}, 0},
        {true, false, 0x5F, {"EQUITY", "FUTCUR", "FUTIRD", "INDEX", "OPTCUR"}, -1},
        {true, true, 0x0D, {"ALL", "FUTCUR", "FUTIRD", "OPTCUR"}, 0},
    };
    // All rows share one dialog and one page, and the whole list is compared, so a fill has to
    // replace what the row before left in the combo.
    for (const auto& c : cases) {
        // The cast gives both branches the common type QWidget; without it the two unrelated form
        // classes could not stand in one conditional expression.
        QComboBox* combo =
            Combo(c.page ? static_cast<QWidget&>(page) : dlg, ContractCtl::Instrument);
        if (!c.page)
            dlg.FillInstrumentCombo(c.flags);
        else if (c.ex)
            page.FillInstrumentComboEx(c.flags);
        else
            page.FillInstrumentCombo(c.flags);
        EXPECT_EQ(Items(combo), c.items) << std::hex << c.flags;
        EXPECT_EQ(combo->currentIndex(), c.selected) << std::hex << c.flags;
    }
    // The dialog's last fill was the row with 0x25, so entry 0 is the blank and entry 1 is FUTCUR.
    // Its item data is the instrument id, 201.
    QComboBox* instrument = Combo(dlg, ContractCtl::Instrument);
    EXPECT_EQ(instrument->itemData(1).toInt(), 201);

    // Option types and market types.
    dlg.FillOptionTypeCombo(0x11);
    EXPECT_EQ(Items(Combo(dlg, ContractCtl::OptionType)),
              (QStringList{"ALL", "CA", "CE", "PA", "PE"}));
    EXPECT_EQ(Combo(dlg, ContractCtl::OptionType)->currentIndex(), -1);
    // Without bit 0x01 the dialog's list begins with "CA", while the page puts "ALL" first even
    // for flags of 0.
    dlg.FillOptionTypeCombo(0x0C);
    EXPECT_EQ(Items(Combo(dlg, ContractCtl::OptionType)).first(), QStringLiteral("CA"));
    page.FillOptionTypeCombo(0);
    EXPECT_EQ(Items(Combo(page, ContractCtl::OptionType)).first(), QStringLiteral("ALL"));
    dlg.FillMarketTypeCombo(0, ContractFill::NormalMarket);
    EXPECT_EQ(Items(Combo(dlg, ContractCtl::MarketType)), QStringList{"NORMAL"});
    // Unlike the fills, this call appends: two calls leave two entries. The page also spells the
    // entry "Normal" where the dialog has "NORMAL", which matters to code that compares the text.
    page.AddNormalMarketType(0);
    page.AddNormalMarketType(ContractFill::NoSelection);
    EXPECT_EQ(Items(Combo(page, ContractCtl::MarketType)), (QStringList{"Normal", "Normal"}));
}

// Choosing an instrument has three effects that are checked together: which fields are enabled,
// that their texts are emptied, and whether the option types are filled. The dialog is initialised
// before the instruments are filled and chosen.
TEST_F(ContractSelTest, InstrumentClassEnablesTheFields) {
    TestDlg dlg;
    dlg.OnInitDialog();
    dlg.FillInstrumentCombo(0x0F);
    const struct {
        const char* instrument;
        bool symbol, series, expiry, strike, optionType;
        QStringList optionTypes;
    } cases[] = {
        {"ALL", false, false, false, false, false, {}},
        {"EQUITY", true, true, false, false, false, {}},
        {"FUTCUR", true, false, true, false, false, {}},
        {"OPTCUR", true, false, true, true, true, {"ALL", "CA", "CE", "PA", "PE"}},
    };
    for (const auto& c : cases) {
        // The fields are given a text before each choice, so that finding them empty afterwards
        // proves the choice cleared them.
        for (int id : {ContractCtl::Symbol, ContractCtl::Series, ContractCtl::Strike})
            Edit(dlg, id)->setText(QStringLiteral("9"));
        Choose(Combo(dlg, ContractCtl::Instrument), QString::fromLatin1(c.instrument));
        const bool states[] = {c.symbol, c.series, c.expiry, c.strike};
        const int ids[] = {ContractCtl::Symbol, ContractCtl::Series, ContractCtl::Expiry,
                           ContractCtl::Strike};
        for (int i = 0; i < 4; ++i) {
            // Being enabled is asked relative to the dialog, so the answer concerns the field and
            // what lies between them, not the state of the dialog itself.
            EXPECT_EQ(Edit(dlg, ids[i])->isEnabledTo(&dlg), states[i]) << c.instrument << ids[i];
            EXPECT_TRUE(Edit(dlg, ids[i])->text().isEmpty()) << c.instrument << ids[i];
        }
        QComboBox* optionType = Combo(dlg, ContractCtl::OptionType);
        EXPECT_EQ(optionType->isEnabledTo(&dlg), c.optionType) << c.instrument;
        EXPECT_EQ(Items(optionType), c.optionTypes) << c.instrument;
        // An emptied combo has index -1; a filled one must stand on its first entry, "ALL".
        EXPECT_EQ(optionType->currentIndex(), c.optionTypes.isEmpty() ? -1 : 0);
    }
    // A market type change offers the futures only.
    dlg.FillMarketTypeCombo(0, ContractFill::NormalMarket);
    // The last row left OPTCUR chosen with all instruments listed. The signal alone, sent without
    // changing the index, must refill the instrument list.
    emit Combo(dlg, ContractCtl::MarketType)->activated(0);
    EXPECT_EQ(Items(Combo(dlg, ContractCtl::Instrument)), (QStringList{"FUTCUR", "FUTIRD"}));
    EXPECT_TRUE(dlg.ExpiryEdit().isEnabledTo(&dlg));
}

TEST_F(ContractSelTest, StrikeAndDateKeystrokes) {
    // Typed one character at a time at the end of the text.
    const auto typeStrike = [](const char* keys, StrikeRule rule) {
        // CheckStrikeText changes the text in place, so a refused character is gone before the
        // next one is typed. For "1.2.3" the second '.' is taken out and the 3 then joins the end,
        // giving "1.23".
        QString text;
        for (const char* k = keys; *k; ++k) {
            text += QLatin1Char(*k);
            int caret = int(text.size());
            CheckStrikeText(text, caret, rule);
        }
        return text;
    };
    // Both rules stop at three integer digits. The dialog keeps seven decimals. The page's limit
    // is not a plain count of decimals: "1.2345678" is cut after five, while "12.1234567" keeps
    // all seven.
    const struct {
        const char* keys;
        StrikeRule rule;
        const char* left;
    } strikes[] = {
        {"1234", StrikeRule::Dialog, "123"},
        {"12.12345678", StrikeRule::Dialog, "12.1234567"},
        {"1.2.3", StrikeRule::Dialog, "1.23"},
        {"12a5", StrikeRule::Dialog, "125"},
        {"1.2345678", StrikeRule::Page, "1.23456"},
        {"12.1234567", StrikeRule::Page, "12.1234567"},
        {"1234", StrikeRule::Page, "123"},
    };
    for (const auto& s : strikes)
        EXPECT_EQ(typeStrike(s.keys, s.rule), QString::fromLatin1(s.left)) << s.keys;
    // A fourth integer digit typed in front of the '.' is refused; so is a '.' with more than
    // two characters after it.
    const struct {
        const char* text;
        // The caret stands behind the character just typed, so the one before it is judged. In
        // "123.5" with caret 3 that is the '3': it is removed and the caret moves back to 2. In
        // "1.234" with caret 1 the '1' is accepted and nothing moves. Removing the '.' from
        // "12.345" leaves five digits in a row, which are not shortened further.
        int caret;
        const char* left;
        int caretAfter;
    } inserts[] = {{"123.5", 3, "12.5", 2}, {"1.234", 1, "1.234", 1}, {"12.345", 3, "12345", 2}};
    for (const auto& i : inserts) {
        QString text = QString::fromLatin1(i.text);
        int caret = i.caret;
        CheckStrikeText(text, caret, StrikeRule::Dialog);
        EXPECT_EQ(text, QString::fromLatin1(i.left)) << i.text;
        EXPECT_EQ(caret, i.caretAfter) << i.text;
    }

    const auto typeDate = [](const char* keys) {
        QString text;
        for (const char* k = keys; *k; ++k) {
            text += QLatin1Char(*k);
            int caret = int(text.size());
            CheckDateText(text, caret);
        }
        return text;
    };
    // Each position takes only its own kind of character: in "123JUN" the 3 stands where the month
    // begins and is dropped, and in "12J4UN" the 4 is. Nine characters are the limit, so the tenth
    // in "12JUN20081" goes. Lower case is kept as typed.
    const struct {
        const char* keys;
        const char* left;
    } dates[] = {{"2a", "2"},         {"12JUN2008", "12JUN2008"}, {"12JUN20081", "12JUN2008"},
                 {"123JUN", "12JUN"}, {"12J4UN", "12JUN"},        {"12jun200x8", "12jun2008"}};
    for (const auto& d : dates)
        EXPECT_EQ(typeDate(d.keys), QString::fromLatin1(d.left)) << d.keys;

    // The same rules on the fields the user types in.
    TestDlg dlg;
    dlg.OnInitDialog();
    dlg.FillInstrumentCombo(ContractFill::Options);
    Choose(Combo(dlg, ContractCtl::Instrument), QStringLiteral("OPTCUR"));
    // The 4 is refused as a fourth integer digit, the '.' still follows, and the decimals stop
    // after seven, so the final 2 is lost: "123.5678901".
    Type(Edit(dlg, ContractCtl::Strike), QStringLiteral("1234.56789012"));
    EXPECT_EQ(Edit(dlg, ContractCtl::Strike)->text(), QStringLiteral("123.5678901"));
    // Both characters arrive in a single insertion here, and the letter must still be taken out.
    dlg.ExpiryEdit().insert(QStringLiteral("2a"));
    EXPECT_EQ(dlg.ExpiryEdit().text(), QStringLiteral("2"));
}

TEST_F(ContractSelTest, PageExpiryAsHostTime) {
    TestPage page;
    page.FillInstrumentCombo(ContractFill::Futures);
    page.EnableContractFields();
    CGEdit& expiry = page.ExpiryEdit();
    // The time is in seconds: the second of January is 86400 more than the first. 52200 seconds
    // are 14 hours 30 minutes. A result of -1 means no expiry, and it comes from a disabled field
    // even when its text is a valid date, as well as from an empty text, an incomplete date or a
    // day that does not exist.
    const struct {
        const char* text;
        bool enabled;
        int64_t time;
    } cases[] = {
        {"01JAN1980", true, 52200},
        {"01jan1980", true, 52200},
        {"02JAN1980", true, 138600},
        {"01JAN1980", false, -1},
        {"", true, -1},
        {"12JUN", true, -1},
        {"31FEB2010", true, -1},
    };
    for (const auto& c : cases) {
        expiry.setEnabled(c.enabled);
        expiry.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(page.GetExpiryDateTime(ContractCtl::Expiry), c.time) << c.text << c.enabled;
    }
    EXPECT_EQ(page.GetExpiryDateTime(9999), -1);
}

TEST_F(ContractSelTest, PreFillsFromTheSelectedContract) {
    TestDlg dlg;
    // The instruments have to be listed before the pre-fill, which selects the contract's
    // instrument among them.
    dlg.FillInstrumentCombo(0x0E);
    dlg.EnableContractFields();
    Describe("N", "OPTCUR", "USDINR", "26JUN2008", "83.25", "CE");
    // The result is 1 when the contract was taken over and 0 when it was refused, in which case
    // the fields keep what they had.
    ASSERT_EQ(dlg.SelectCurrentContract(), 1);
    EXPECT_EQ(Combo(dlg, ContractCtl::Instrument)->currentText(), QStringLiteral("OPTCUR"));
    EXPECT_EQ(dlg.SymbolEdit().text(), QStringLiteral("USDINR"));
    EXPECT_EQ(dlg.ExpiryEdit().text(), QStringLiteral("26JUN2008"));
    EXPECT_EQ(Edit(dlg, ContractCtl::Strike)->text(), QStringLiteral("83.25"));
    EXPECT_EQ(Combo(dlg, ContractCtl::OptionType)->currentText(), QStringLiteral("CE"));

    // An installed finder is asked instead of the market watch's selection.
    static ContractDescriptor found;
    Describe("N", "FUTCUR", "EURINR", "27JUL2008", "", "XX");
    found = gHandler.m_SelectedContract;
    // With the global selection emptied, "EURINR" can only come from the finder.
    gHandler.m_SelectedContract = {};
    // The lambda captures nothing and can use `found` only because that is static.
    CContractSelDlg::SetSelectedContractFinder([](ContractDescriptor& out) { out = found; });
    ASSERT_EQ(dlg.SelectCurrentContract(), 1);
    EXPECT_EQ(dlg.SymbolEdit().text(), QStringLiteral("EURINR"));
    EXPECT_EQ(Combo(dlg, ContractCtl::Instrument)->currentText(), QStringLiteral("FUTCUR"));

    // Spreads, cross-currency pairs, cash instruments and a finder without a contract (an
    // options chain without a window) fill nothing.
    const struct {
        const char* letter;
        const char* instrument;
        bool emptyFinder;
    } refused[] = {{"S", "FUTCUR", false},
                   {"C", "FUTCUR", false},
                   {"N", "EQUITY", false},
                   {"N", "NOSUCH", false},
                   {"N", "FUTCUR", true}};
    // Each row offers "GBPINR", so the symbol still reading "EURINR" shows that a refusal leaves
    // the earlier fill untouched.
    for (const auto& r : refused) {
        Describe(r.letter, r.instrument, "GBPINR", "27JUL2008", "", "XX");
        // The plus sign turns the lambda into a plain function pointer, so that it can share the
        // conditional with nullptr. In the last row the global selection holds a normal FUTCUR
        // contract, yet nothing is filled: an installed finder that returns no contract does not
        // fall back on that selection.
        CContractSelDlg::SetSelectedContractFinder(r.emptyFinder ? +[](ContractDescriptor&) {}
                                                                 : nullptr);
        EXPECT_EQ(dlg.SelectCurrentContract(), 0) << r.letter << r.instrument;
        EXPECT_EQ(dlg.SymbolEdit().text(), QStringLiteral("EURINR"));
    }
}

} // namespace
