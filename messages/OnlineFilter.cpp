/*
 * Gives each message category of a market a position among 100 flags, and answers from the flag at
 * that position whether a message is shown. The constructor numbers the fixed categories before it
 * loads the stored digits, because loading relies on the category counts and on finding "SYS" in
 * the map. Categories met later in stored messages are added to the same map. Applying a selection
 * rewrites one market's flags and then mirrors both markets into the partner filter; nothing
 * reaches the settings until Save.
 */
#include "messages/OnlineFilter.h"

#include "localdb/LocalDB.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"

#include <cstring>

namespace {

constexpr const char* kOnlineFilterCaption = "ZOVA-CDS";

// Each market's fixed categories: the first string id and the number of ids of its range (the
// currency-derivatives range ends with an id that names no category).
struct CategoryRange {
    int firstId;
    int count;
    int named; // the ids of the range that name a category
};
constexpr CategoryRange kRanges[COnlineFilter::kMarkets] = {
    {IDS_CM_CATEGORY_FIRST, 8, 8},
    {IDS_CD_CATEGORY_FIRST, IDS_CD_CATEGORY_END - IDS_CD_CATEGORY_FIRST + 1,
     IDS_CD_CATEGORY_END - IDS_CD_CATEGORY_FIRST},
};

QString CategoryOf(const MessageRecord& record) {
    return FieldString(record.category);
}

} // namespace

COnlineFilter::COnlineFilter(int filterIndex) : m_nFilterIndex(filterIndex) {
    for (int m = 0; m < kMarkets; ++m) {
        const CategoryRange& range = kRanges[m];
        m_nCategoryCount[size_t(m)] = range.count;
        QHash<QString, int>& map = m_CategoryIndex[size_t(m)];
        for (int i = 0; i < range.named; ++i)
            m_FixedCategories[size_t(m)].append(
                StringTable::LoadString(uint16_t(range.firstId + i)));
        m_FixedCategories[size_t(m)].append(StringTable::LoadString(IDS_CATEGORY_TMD));
        // The size is read before the insertion, so distinct categories get 0, 1, 2 and so on in
        // list order. That number is also the place of the category's digit in the stored string.
        for (const QString& category : m_FixedCategories[size_t(m)])
            map.insert(category, int(map.size()));
    }
    Load();
}

void COnlineFilter::Load() {
    for (int m = 0; m < kMarkets; ++m) {
        auto& flags = m_Flags[size_t(m)];
        QString value;
        CAppSettings().ReadOnlineFilter(value, m, m_nFilterIndex, gApp.m_nLogonMarket);
        m_bNoneSelected[size_t(m)] = 1;
        if (value.isEmpty()) {
            // Nothing stored: the first window shows every category, the second none.
            flags.fill(m_nFilterIndex == 0 ? 1 : 0);
            continue;
        }
        flags.fill(0);
        // A value of the wrong length keeps the loop from starting and a character other than 0 or
        // 1 ends it; both lead to the message box and cleared flags.
        bool tampered = value.size() != kFlagCount;
        for (int i = 0; !tampered && i < m_nCategoryCount[size_t(m)]; ++i) {
            if (value[i] == QLatin1Char('1')) {
                flags[size_t(i)] = 1;
                m_bNoneSelected[size_t(m)] = 0;
            } else if (value[i] != QLatin1Char('0')) {
                tampered = true;
            }
        }
        if (tampered) {
            win::MessageBox(0, QString::fromLatin1(kTamperText),
                            QString::fromLatin1(kOnlineFilterCaption), win::MB_OK);
            // Flags set before the bad character was met are dropped too: "1x..." would otherwise
            // leave the first category ticked.
            flags.fill(0);
        }
    }
    // Runs last, so that neither the defaults nor a stored digit decides the "SYS" flag.
    ForceSystem();
}

void COnlineFilter::ForceSystem() {
    const QString system = QString::fromLatin1(kSystemCategory);
    for (int m = 0; m < kMarkets; ++m)
        if (const auto it = m_CategoryIndex[size_t(m)].constFind(system);
            it != m_CategoryIndex[size_t(m)].cend())
            m_Flags[size_t(m)][size_t(*it)] = m_nFilterIndex == 0 ? 1 : 0;
}

bool COnlineFilter::IsShown(const MessageRecord& record, int market) const {
    if (market < 0 || market >= kMarkets) return false;
    const QString category = CategoryOf(record);
    if (category.isEmpty()) return m_bNoneSelected[size_t(market)] == 0;
    // A category missing from the map is not shown. Neither is one whose index is 100 or more,
    // which stored messages can bring about, since it has no flag.
    const auto it = m_CategoryIndex[size_t(market)].constFind(category);
    return it != m_CategoryIndex[size_t(market)].cend() && *it < kFlagCount &&
           m_Flags[size_t(market)][size_t(*it)] == 1;
}

QStringList COnlineFilter::Categories(int market) const {
    QStringList list;
    for (const QStringList* part :
         {&m_FixedCategories[size_t(market)], &m_ExtraCategories[size_t(market)]})
        for (const QString& category : *part)
            if (!category.isEmpty() && !list.contains(category)) list.append(category);
    return list;
}

bool COnlineFilter::IsTicked(int market, const QString& category) const {
    const auto it = m_CategoryIndex[size_t(market)].constFind(category);
    return it != m_CategoryIndex[size_t(market)].cend() && *it < kFlagCount &&
           m_Flags[size_t(market)][size_t(*it)] == 1;
}

void COnlineFilter::AddStoredCategories(int market) {
    if (!gLocalDB) return;
    QStringList found;
    for (const int16_t code : kCategoryCodes)
        gLocalDB->ReadMessagesByRef(m_CategoryIndex[size_t(market)], code, int16_t(market), found);
    for (const QString& category : found) {
        m_ExtraCategories[size_t(market)].append(category);
        // The read must have entered the category in the map: value() gives 0 for an absent key,
        // and the next line would then untick the first fixed category.
        const int index = m_CategoryIndex[size_t(market)].value(category);
        if (index < kFlagCount) m_Flags[size_t(market)][size_t(index)] = 0;
    }
}

void COnlineFilter::Apply(int market, QStringList selected) {
    auto& flags = m_Flags[size_t(market)];
    flags.fill(0);
    const QString system = QString::fromLatin1(kSystemCategory);
    // Whatever the user did with "SYS" is removed first, so filter 0 ends with it exactly once and
    // filter 1 without it.
    selected.removeAll(system);
    if (m_nFilterIndex == 0) selected.append(system);
    m_bNoneSelected[size_t(market)] = selected.isEmpty() ? 1 : 0;
    for (const QString& text : selected.mid(0, kFlagCount))
        if (const auto it = m_CategoryIndex[size_t(market)].constFind(text);
            it != m_CategoryIndex[size_t(market)].cend() && *it < kFlagCount)
            flags[size_t(*it)] = 1;
    if (!m_pPartner) return;
    // Flags are copied by position, so a category needs the same index in both maps. Flags 1, 0, 1
    // here become 0, 1, 0 in the partner.
    for (int m = 0; m < kMarkets; ++m) {
        for (int i = 0; i < kFlagCount; ++i)
            m_pPartner->m_Flags[size_t(m)][size_t(i)] = int16_t(1 - m_Flags[size_t(m)][size_t(i)]);
        m_pPartner->m_bNoneSelected[size_t(m)] = m_bNoneSelected[size_t(m)] ? 0 : 1;
    }
}

QString COnlineFilter::FlagText(int market) const {
    // Writes every flag, used or not, since Load accepts only a string of the full length.
    QString text;
    for (const int16_t flag : m_Flags[size_t(market)])
        text += flag ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

void COnlineFilter::Save(int market) const {
    CAppSettings settings;
    // The cast gives both list elements one type, as the partner pointer is not const. A filter
    // without a partner saves only itself.
    for (const COnlineFilter* filter : {this, static_cast<const COnlineFilter*>(m_pPartner)}) {
        if (!filter) continue;
        for (int m = 0; m < kMarkets; ++m)
            settings.WriteOnlineFilter(m, filter->FlagText(m), filter->m_nFilterIndex, market);
    }
}
