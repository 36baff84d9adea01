#include "shell/AppData.h"

#include "localdb/LocalDB.h"
#include "platform/win/Fonts.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/HostCodes.h"
#include "shell/RegistryKey.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>

#include <algorithm>

CAppData gApp;

namespace {

// The market-type names are the string-table texts from "ALL" on, code 0 to 4.
constexpr std::uint16_t kIdsMarketTypeFirst = IDS_MKT_ALL;
constexpr int kMarketTypeCount = IDS_MKT_AUCTION - IDS_MKT_ALL + 1;

const char* const kMarketNameCD = "CD";
// The application setting that names the backup drive.
const char* const kBackupDriveValue = "BackUPDrive";

// Fixed texts the order, trade and book windows take by position.
const int kTextIdTable[] = {
    61547, 61548, 61549, 61550, 61551, 61553, 61552, 61262, 61263, 61264, 61265, 61266, 61543,
    61544, 61545, 61546, 65384, 65385, 61621, 61622, 65116, 61625, 61626, 65117, 61629, 61630,
    61631, 61632, 61633, 65412, 61639, 61640, 61480, 61481, 61482, 61479, 61663, 61664, 61554,
    61555, 61556, 61557, 61558, 61559, 61560, 61665, 61750, 61488, 61489, 61753,
};

// Row colours: three triples for the first three keys, then the fill colour.
const QColor kRowColours[] = {
    QColor(250, 192, 144), QColor(147, 205, 221), QColor(179, 162, 199),
    QColor(252, 213, 181), QColor(183, 222, 232), QColor(204, 193, 218),
    QColor(253, 234, 218), QColor(219, 238, 244), QColor(230, 224, 236),
};
const QColor kRowFillColour(221, 217, 195);
constexpr int kRowFillCount = 30;
constexpr int kFuturesFirstId = 201;
constexpr int kOptionsFirstId = 1001;

// The shared fonts: slot, pixel height, weight, italic, style hint, fixed pitch, face.
struct FontSpec {
    int slot;
    int height;
    int weight;
    bool italic;
    QFont::StyleHint hint;
    bool fixedPitch;
    const char* face; // empty: the default face of the hint
};
const FontSpec kFonts[] = {
    {0, 16, 800, false, QFont::Serif, false, "Times New Roman"},
    {1, 14, 700, false, QFont::SansSerif, false, ""},
    {2, 12, 500, false, QFont::Decorative, false, "Verdana"},
    {3, 12, 500, false, QFont::Decorative, false, "Verdana"},
    {4, 9, 200, false, QFont::Serif, false, "Times New Roman"},
    {5, 12, 500, false, QFont::Decorative, false, "Verdana"},
    {6, 13, 400, false, QFont::SansSerif, false, "MS Sans Serif"},
    {7, 36, 500, false, QFont::TypeWriter, true, ""},
    {8, 1, 400, false, QFont::TypeWriter, true, "MS Sans Serif"},
    {9, 12, 500, false, QFont::Decorative, false, "Verdana"},
    {10, 40, 800, false, QFont::Serif, false, "Times New Roman"},
    {11, 20, 800, false, QFont::Serif, false, "Times New Roman"},
    {12, 40, 800, true, QFont::Serif, false, "Times New Roman"},
    {13, 12, 400, false, QFont::TypeWriter, true, "Arial"},
    {14, 15, 400, false, QFont::SansSerif, true, ""},
    {16, 18, 900, false, QFont::Serif, false, "MS Sans Serif"},
    {17, 16, 700, false, QFont::TypeWriter, true, "MS Sans Serif"},
};
constexpr int kUserFontWeight = 500;

// The fonts given an average character width as well (slot, pixels): their glyphs are narrowed
// or widened to it, so that a field sized for them holds its characters.
struct FontWidth {
    int slot;
    int width;
};
constexpr FontWidth kFontWidths[] = {{7, 22}, {14, 7}, {16, 6}};
constexpr int kFullStretch = 100;
constexpr int kMaxStretch = 4000;

void ApplyAverageWidth(QFont& font, int width) {
    const int average = QFontMetrics(font).averageCharWidth();
    if (average > 0) font.setStretch(std::clamp(kFullStretch * width / average, 1, kMaxStretch));
}

// Screen scale: one over the 800 x 600 screen the window geometry is given for.
constexpr float kXFactorPerPixel = 0.00125f;
constexpr float kYFactorPerPixel = 0.0016666667f;
// The default frame rectangle before scaling: right edge and the gap above the screen's bottom.
constexpr int kDefaultFrameLeft = 1;
constexpr int kDefaultFrameTop = 40;
constexpr int kDefaultFrameRight = 802;
constexpr int kDefaultFrameBottomGap = 36;

// "MS Sans Serif" is a proportional sans-serif face of fixed sizes: asked for a smaller height,
// the original system gave its smallest size, 13 pixels, where a scalable font would shrink to
// nothing; and a face found by its name kept its own family and pitch whatever was asked.
constexpr char kFixedSizeFace[] = "MS Sans Serif";
constexpr int kFixedSizeFaceSmallest = 13;
constexpr int kFixedSizeFaceSmallestWidth = 5; // its average character width in that size

QFont MakeFont(int height, int weight, bool italic, QFont::StyleHint hint, bool fixedPitch,
               const QString& face) {
    if (face == QLatin1String(kFixedSizeFace)) {
        height = std::max(height, kFixedSizeFaceSmallest);
        hint = QFont::SansSerif;
        fixedPitch = false;
    }
    QFont font;
    if (!face.isEmpty()) font.setFamily(face);
    font.setStyleHint(hint);
    win::SetCellHeight(font, height);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    font.setFixedPitch(fixedPitch);
    return font;
}

} // namespace

CAppData::CAppData() : m_nTextIds(std::begin(kTextIdTable), std::end(kTextIdTable)) {
    BuildRoutingTables();
    for (int c = 0; c < kRestrictionClassCount; ++c)
        BuildRestrictionMask(c);
    m_RowColourTable.assign(std::begin(kRowColours), std::end(kRowColours));
    m_RowColourTable.insert(m_RowColourTable.end(), kRowFillCount, kRowFillColour);
}

CAppData::~CAppData() {
    DeleteFonts();
}

QString CAppData::GetMarketName(int market) {
    return market == kMarketCD ? QString::fromLatin1(kMarketNameCD) : QString();
}

int CAppData::GetMarketIndex(const QString& name) {
    return name == QLatin1String(kMarketNameCD) ? kMarketCD : -1;
}

int CAppData::GetMarketTypeCode(const QString& name) {
    for (int code = 0; code < kMarketTypeCount; ++code) {
        if (name == StringTable::LoadString(kIdsMarketTypeFirst + code)) return code;
    }
    return -1;
}

QString CAppData::GetMarketTypeName(int code) {
    if (code < 0 || code >= kMarketTypeCount) return QString();
    return StringTable::LoadString(kIdsMarketTypeFirst + code);
}

int CAppData::GetLoggedOnMarketCount() const {
    int count = 0;
    for (const CMarketSession& s : m_Sessions)
        count += s.m_bLoggedOn != 0;
    return count;
}

bool CAppData::IsAdminUser() const {
    const CMarketSession& cd = m_Sessions[kMarketCD];
    return cd.m_bLoggedOn && cd.m_nUserType == kUserAdmin;
}

bool CAppData::ApplySignOnReply(int market, QByteArrayView reply) {
    if (market < 0 || market >= kNumMarkets ||
        reply.size() < kMessageHeaderSize + CMarketSession::SignOnReply::kBodySize) {
        return false;
    }
    const std::int32_t logTime = qFromBigEndian<std::int32_t>(reply.data() + kHeaderLogTime);
    // The host's time is learnt once a run: later sign-ons, also those after a logoff of every
    // market, do not move the clock.
    m_ExchangeClock.LearnHostTime(logTime);
    CMarketSession& session = m_Sessions[market];
    session.FillFromSignOnReply(reply);
    session.m_nClockOffset = gHandler.HostClockOffset(logTime);
    return true;
}

bool CAppData::ApplySystemInfoReply(int market, QByteArrayView reply) {
    if (market < 0 || market >= kNumMarkets) return false;
    CMarketSession& session = m_Sessions[market];
    if (!session.FillFromSystemInfo(reply)) return false;
    if (market == kMarketCD) {
        const unsigned char parts = static_cast<unsigned char>(reply[kHeaderChars]);
        const short count = parts == ' ' ? 1 : parts;
        m_bMultiPartDownload = parts == ' ' ? 0 : 1;
        m_nDownloadPartCounter = count;
        session.m_nDownloadParts = count;
        // Parts given: the stored messages are read in the host's sequence order.
        if (gLocalDB) gLocalDB->SetMessageOrderBySequence(parts != ' ');
    }
    return true;
}

QString CAppData::FormatVersion(const CVersionNumber& version) {
    // Second character of the major part, both characters of the minor part.
    auto at = [](const QString& part, int i) { return i < part.size() ? part[i] : QChar(); };
    const QChar parts[3] = {at(version.m_strMajor, 1), at(version.m_strMinor, 0),
                            at(version.m_strMinor, 1)};
    return QStringLiteral("%1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

int CAppData::FunctionWord(int functionId) {
    const int word = functionId / 30;
    return word < 0 || word >= kRestrictionWords ? 0 : word;
}

int CAppData::FunctionBit(int functionId) {
    return ((functionId - 30 * FunctionWord(functionId) + 1) % 32 + 32) % 32;
}

void CAppData::BuildRestrictionMask(int restrictionClass) {
    if (restrictionClass < 0 || restrictionClass >= kRestrictionClassCount) return;
    std::uint32_t* words = m_nRestrictionMask[restrictionClass];
    std::fill(words, words + kRestrictionWords, 0u);
    for (const RestrictionClass& rc : kRestrictionClasses) {
        if (rc.nClass != restrictionClass) continue;
        for (const int id : rc.functionIds)
            words[FunctionWord(id)] |= 1u << FunctionBit(id);
    }
}

CAppData::RestrictionChoice CAppData::ChooseRestrictionClass() const {
    const CMarketSession& cm = m_Sessions[kMarketCM];
    const CMarketSession& cd = m_Sessions[kMarketCD];
    const bool cdOn = cd.m_bLoggedOn == 1;
    if (cm.m_bLoggedOn == 1 && cm.m_nUserType == kUserInquiry) return {0, true};
    if (cdOn && cd.m_nUserType == kUserInquiry) return {1, true};
    // The member category and user type stay in the record after a logoff: the restricted
    // managers and dealers stay refused then, without being told.
    if (cd.m_nMemberCategory == kRestrictedMemberCategory && cd.m_nUserType == kUserCorpMgr)
        return {2, cdOn};
    if (cd.m_nMemberCategory == kRestrictedMemberCategory && cd.m_nUserType == kUserDealer)
        return {3, cdOn};
    if (cdOn && cd.m_nUserType == kUserAdmin) return {4, true};
    return {};
}

bool CAppData::IsFunctionRestricted(int functionId) const {
    const int c = GetRestrictionClass();
    // Guarded commands have ids from 0 up; no class refuses an id below.
    if (c == kNoRestrictionClass || functionId < 0) return false;
    return (m_nRestrictionMask[c][FunctionWord(functionId)] >> FunctionBit(functionId)) & 1u;
}

void CAppData::AssignRowColours(const std::vector<int>& keys) {
    for (const int key : keys)
        m_RowColourMap.emplace(key, 0);
    int first = 0;
    for (auto& [key, colour] : m_RowColourMap) {
        colour = first;
        first = std::min(first + 3, static_cast<int>(m_RowColourTable.size()) - 3);
    }
}

QColor CAppData::GetContractRowColour(const ContractColourDescriptor& contract) const {
    const auto it = m_RowColourMap.find(contract.expiry);
    const bool known = it != m_RowColourMap.end();
    auto colour = [&](int i) {
        return known ? m_RowColourTable[static_cast<std::size_t>(it->second + i)] : kRowFillColour;
    };
    const int instrumentId = gHandler.LookupInstrumentId(contract.instrument);
    if (instrumentId < kFuturesFirstId) return kRowFillColour;
    if (instrumentId < kOptionsFirstId) return colour(0);
    if (contract.optionType == "CE") return colour(1);
    if (contract.optionType == "PE") return colour(2);
    return kRowFillColour;
}

int CAppData::SetOptionChainActive(int active) {
    const int previous = m_bOptionChainActive;
    m_bOptionChainActive = active;
    EnableMarketWatchFrame(active == 0 ? 1 : 0);
    return previous;
}

int CAppData::GetThreadSlot(win::DWORD threadId) const {
    if (threadId == 0) return -1;
    for (int slot = 0; slot < kThreadSlots; ++slot)
        if (m_nThreadSlots[slot] == threadId) return slot;
    return -1;
}

bool CAppData::SetThreadSlot(int slot, win::DWORD threadId) {
    if (slot < 0 || slot >= kThreadSlots) return false;
    m_nThreadSlots[slot] = threadId;
    return true;
}

void CAppData::ClearCounters() {
    m_nCounters[0] = m_nCounters[1] = 0;
}

int CAppData::SetPresetFromMarketWatch(int value) {
    const int previous = m_bPresetFromMarketWatch;
    m_bPresetFromMarketWatch = value;
    return previous;
}

void CAppData::CreateFonts() {
    for (const FontSpec& f : kFonts) {
        m_pFonts[f.slot] = std::make_unique<QFont>(MakeFont(
            f.height, f.weight, f.italic, f.hint, f.fixedPitch, QString::fromLatin1(f.face)));
    }
    for (const FontSpec& f : kFonts)
        if (f.height < kFixedSizeFaceSmallest && QLatin1String(f.face) == kFixedSizeFace)
            ApplyAverageWidth(*m_pFonts[f.slot], kFixedSizeFaceSmallestWidth);
    for (const FontWidth& w : kFontWidths)
        ApplyAverageWidth(*m_pFonts[w.slot], w.width);
    // Slots 15, 18 and 19 stay plain fonts until the user's font is made.
    for (auto& font : m_pFonts) {
        if (!font) font = std::make_unique<QFont>();
    }
}

void CAppData::CreateUserFont() {
    m_pFonts[kUserFontSlot] = std::make_unique<QFont>(MakeFont(
        m_nUserFontHeight, kUserFontWeight, false, QFont::Decorative, false, m_strUserFontFace));
}

QSize CAppData::ScreenSize() const {
    if (m_ScreenSize) return m_ScreenSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->size();
    return {};
}

void CAppData::ComputeScreenFactors() {
    const QSize screen = ScreenSize();
    m_fXFactor = float(screen.width()) * kXFactorPerPixel;
    m_fYFactor = float(screen.height()) * kYFactorPerPixel;
    m_DefaultFrameRect = {kDefaultFrameLeft, kDefaultFrameTop,
                          int(float(kDefaultFrameRight) * m_fXFactor),
                          int(float(screen.height()) - float(kDefaultFrameBottomGap) * m_fYFactor)};
}

void CAppData::InstallPathInputs() {
    auto valid = [](int market) { return market >= 0 && market < kNumMarkets; };
    DataPaths::Inputs inputs;
    inputs.dataDrive = [this, valid](int market) {
        if (!valid(market)) return QString();
        // The first character of LogDrive names the drive.
        return FieldString(m_ConfigStores[market].m_Profile.LogDrive).left(1);
    };
    inputs.reportDrive = [this, valid](int market) {
        if (!valid(market)) return QString();
        return FieldString(m_ConfigStores[market].m_Profile.ReportDrive).left(1);
    };
    inputs.userId = [this, valid](int market) {
        return valid(market) ? m_Sessions[market].m_nUserId : 0;
    };
    inputs.logonMarket = [this] { return m_nLogonMarket; };
    inputs.currentMarket = [this] { return m_nCurrentMarket; };
    inputs.marketName = &CAppData::GetMarketName;
    inputs.setNewerSystem = [this](bool newer) { gIsNewerWindows = newer ? 1 : 0; };
    inputs.backupDrive = [] {
        CRegistryKey key;
        if (!key.Open(zreg::HKEY_CURRENT_USER, gHandler.GetPath(0, DataPaths::kAppSettingsKey),
                      QString(), false))
            return QString();
        return key.ReadString(QLatin1String(kBackupDriveValue));
    };
    DataPaths::SetInputs(std::move(inputs));
}

void CAppData::DeleteFonts() {
    for (auto& font : m_pFonts)
        font.reset();
}
