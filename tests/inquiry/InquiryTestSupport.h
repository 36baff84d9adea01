#pragma once

// The inquiry tests' stage: the local databases on their real schemas, result windows of each
// kind that record what the tasks tell them and the answers posted to them, and a stand-in for
// the interactive network window that records the requests posted to it.

#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "inquiry/ComInquiryWnd.h"
#include "inquiry/InquiryRequests.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/InquiryResultViews.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/MDIChildView.h"
#include "shell/NetworkProfile.h"
#include "shell/UserTypes.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/ScopedValue.h"
#include "tests/support/SourceTree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace inqtest {

// What reached a window as message 1225: the block's data and the word parameter.
struct Answer {
    win::WPARAM wParam = 0;
    QByteArray data;
    int16_t Code() const {
        int16_t code = 0;
        std::memcpy(&code, data.constData() + 10, 2);
        return code;
    }
};

// A result window: a view of its kind that records the host messages posted to it.
class RecordingView : public CMDIChildView {
public:
    explicit RecordingView(int kind) {
        m_nWindowKind = kind;
        OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            answers.push_back({w, QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w))});
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return 0;
        });
        OnMessage(Msg::OpenOrPreset, [this](win::WPARAM, win::LPARAM) {
            calls << QStringLiteral("open");
            return 0;
        });
    }
    std::vector<Answer> answers;
    QStringList calls;
};

class MbpView : public RecordingView, public CMbpResultView {
public:
    explicit MbpView(int kind) : RecordingView(kind) {}
    void ClearDisplay() override { calls << QStringLiteral("clear"); }
    void SetToken(int32_t t) override { token = t; }
    void InitBookType(int16_t b) override { bookType = b; }
    void SetRequestKey(const MbpAssetKey& k) override { assetKey = k; }
    void SetContract(ContractCriteria c, int s) override {
        criteria = c;
        source = s;
    }
    void SetPriceDecimals(int d) override { decimals = d; }
    int32_t token = 0;
    int16_t bookType = -1;
    MbpAssetKey assetKey{};
    ContractCriteria criteria{};
    int source = -1;
    int decimals = -1;
};

class MktInqView : public RecordingView, public CMktInqResultView {
public:
    MktInqView() : RecordingView(kWndMktInq) {}
    void SetContract(ContractCriteria c, int s) override {
        criteria = c;
        source = s;
    }
    void SetPriceDecimals(int d) override { decimals = d; }
    void UpdateTitle() override { calls << QStringLiteral("title"); }
    ContractCriteria criteria{};
    int source = -1;
    int decimals = -1;
};

class SpdMbpView : public RecordingView, public CSpdMbpResultView {
public:
    SpdMbpView() : RecordingView(kWndSpdMBPDetails) {}
    void SetLegs(const ContractCriteria l[2]) override { std::copy(l, l + 2, legs); }
    void ClearSpreadMbp() override { calls << QStringLiteral("clear"); }
    void SetSpreadMbp(const SpreadMbpView& v) override { view = v; }
    void SetStatusMessage(const char* text, int flag) override {
        status = flag && text ? QString::fromLatin1(text) : QString();
    }
    ContractCriteria legs[2]{};
    SpreadMbpView view{};
    QString status = QStringLiteral("unset");
};

class SpdOrdersView : public RecordingView, public CSpdOrdersResultView {
public:
    SpdOrdersView() : RecordingView(kWndSpdOutOrdDetails) {}
    void SetLegs(const ContractCriteria l[2]) override { std::copy(l, l + 2, legs); }
    void SetStatusMessage(const char* text, int flag) override {
        status = flag && text ? QString::fromLatin1(text) : QString();
    }
    bool GetLegTokens(int32_t tokens[2]) const override {
        tokens[0] = legs[0].token;
        tokens[1] = legs[1].token;
        return true;
    }
    ContractCriteria legs[2]{};
    QString status = QStringLiteral("unset");
};

// Makes a window of class T with its handle and registers it in its kind's next slot.
template <class T, class... Args> std::unique_ptr<T> OpenWindow(bool isFree, Args&&... args) {
    auto view = std::make_unique<win::Final<T>>(std::forward<Args>(args)...);
    view->CreateHandle();
    const int slot = gApp.m_WindowKinds.Register(view->GetWindowKind(), view.get());
    EXPECT_GE(slot, 0);
    gApp.m_WindowKinds.SetFree(view->GetWindowKind(), slot, isFree);
    return view;
}

// The interactive network window of the currency-derivatives market as the tasks see it: it
// records every request posted to it.
class RequestRecorder {
public:
    RequestRecorder() {
        m_target.OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            requests.push_back(QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w)));
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return 0;
        });
        m_target.CreateHandle();
        gHandler.SetInteractiveWindow(kMarketCD, &m_target);
    }
    ~RequestRecorder() { gHandler.SetInteractiveWindow(kMarketCD, nullptr); }
    std::vector<QByteArray> requests;

private:
    wintest::Target m_target;
};

inline ContractCriteria Criteria(int32_t token, const char* instrument, const char* symbol,
                                 const char* expiry, const char* strike, const char* optionType,
                                 const char* book = "Regular Lot") {
    ContractCriteria c{};
    c.token = token;
    c.marketType[0] = 'N';
    std::strcpy(c.instrumentName, instrument);
    std::strcpy(c.symbol, symbol);
    std::strcpy(c.series, "XX");
    std::strcpy(c.expiry, expiry);
    std::strcpy(c.strike, strike);
    std::strcpy(c.optionType, optionType);
    std::strcpy(c.bookType, book);
    return c;
}

// A market watch's selection of a contract (kind "N"; "S" a spread), and that selection made.
inline ContractDescriptor Selection(const char* letter, const char* instrument, const char* symbol,
                                    const char* expiry, const char* strike = "",
                                    const char* optionType = "") {
    ContractDescriptor d{};
    auto put = [&](Descriptor::Field f, const char* text) {
        std::memcpy(d.bytes + f.offset, text, std::strlen(text));
    };
    put(Descriptor::kKind, letter);
    put(Descriptor::kInstrument, instrument);
    put(Descriptor::kSymbol, symbol);
    put(Descriptor::kSeries, "XX");
    put(Descriptor::kExpiry, expiry);
    put(Descriptor::kStrike, strike);
    put(Descriptor::kOptionType, optionType);
    return d;
}
inline void Select(const char* letter, const char* instrument, const char* symbol,
                   const char* expiry, const char* strike = "", const char* optionType = "") {
    gHandler.m_SelectedContract = Selection(letter, instrument, symbol, expiry, strike, optionType);
}

// The local databases open on the test's thread, the market logged on or off, the message
// boxes answered and recorded.
class InquiryFixture : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        gApp.m_Sessions[kMarketCD].m_nUserId = 7;
    }
    void TearDown() override {
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
        gApp.m_Sessions[kMarketCD].m_nUserId = 0;
        ReferenceDbFixture::TearDown();
    }
    // Lets the posted messages arrive.
    static void Deliver() {
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }
    std::vector<QString> BoxTexts() const {
        std::vector<QString> out;
        for (const win::MessageBoxRecord& b : m_boxes->Boxes())
            out.push_back(b.text);
        return out;
    }
};

// A dealer (user 7, branch 3, member "M0001") of the currency-derivatives market logged on, the
// requests to the host recorded, and the USDINR future of FUTCUR (token 5001) stored.
class DealerInquiryFixture : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = kUserDealer;
        s.m_nBranch = 3;
        std::strcpy(s.m_szMemberId, "M0001");
        m_recorder = std::make_unique<RequestRecorder>();
        Store(Instrument(201, "FUTCUR"));
        Store(Contract(5001, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
    }
    void TearDown() override {
        m_recorder.reset();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = 0;
        s.m_nBranch = 0;
        std::memset(s.m_szMemberId, 0, sizeof s.m_szMemberId);
        InquiryFixture::TearDown();
    }
    std::unique_ptr<RequestRecorder> m_recorder;
};

// A window of `kind` that a result list hands presets to: it records each preset posted to it.
class PresetRecordingView : public CMDIChildView {
public:
    explicit PresetRecordingView(int kind) {
        m_nWindowKind = kind;
        OnMessage(Msg::OpenOrPreset, [this](win::WPARAM, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            OrderPreset p{};
            std::memcpy(&p, data, sizeof p);
            presets.push_back(p);
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return 0;
        });
    }
    std::vector<OrderPreset> presets;
};

// The order window as an order list sees it: the presets posted to it, and the keys forwarded to
// it as `KeyMessage` with the order number they point at (-1 for none).
template <uint32_t KeyMessage> class OrderKeyRecorder : public PresetRecordingView {
public:
    OrderKeyRecorder() : PresetRecordingView(kWndOrder) {
        OnMessage(KeyMessage, [this](win::WPARAM w, win::LPARAM l) {
            const double* number = reinterpret_cast<const double*>(l);
            keys.push_back({int(w), number ? *number : -1});
            return 0;
        });
    }
    struct Key {
        int key;
        double number;
        bool operator==(const Key&) const = default;
    };
    std::vector<Key> keys;
};

// The text of a golden file of the inquiry windows' reports.
inline QString Golden(const char* name) {
    QFile f(SourcePath("tests/inquiry/goldens/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromLatin1(f.readAll());
}

// Exports a list of window class W through `exportList` to "<file>.TXT" and "<file>.csv" in the
// working folder, and compares each with the golden "<golden>-export.txt" or "-export.csv".
template <class W, class Export>
void ExpectExportGoldens(Export exportList, const char* file, const char* golden) {
    for (const bool text : {true, false}) {
        const QString name = QLatin1String(file) + (text ? ".TXT" : ".csv");
        const QString path = QDir::currentPath() + QLatin1Char('/') + name;
        W::s_fnChooseExportFile = [&](QWidget*) { return path; };
        exportList();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray expected = QByteArray(golden) + (text ? "-export.txt" : "-export.csv");
        EXPECT_EQ(QString::fromLatin1(f.readAll()), Golden(expected.constData()))
            << name.toStdString();
    }
}

// Each parameter field (by its index) of an inquiry window is shown inside the window with its
// text, whole. Called under ASSERT_NO_FATAL_FAILURE: a field that is not shown ends the test.
inline void ExpectFieldsShown(const CComInquiryWnd& window,
                              std::span<const std::pair<int, const char*>> fields) {
    for (const auto& [field, text] : fields) {
        SCOPED_TRACE(field);
        const CGEdit* edit = window.Field(field);
        ASSERT_TRUE(edit->isVisible());
        EXPECT_EQ(edit->text(), text);
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width());
        EXPECT_TRUE(window.rect().contains(edit->geometry()));
    }
}

// The criteria strip of an inquiry window as a screen `xFactor` times 800 pixels wide lays it out:
// the market type's field holds its letter, and the captions (and the fields) of the row below
// the first, `firstLabel` and `firstField` on, stand apart and show their captions whole.
template <class Window>
void ExpectScopeRowApart(Window& w, float xFactor, int firstLabel, int firstField, int count) {
    SCOPED_TRACE(xFactor);
    ScopedValue<float> scale(gApp.m_fXFactor, xFactor);
    w.resize(int(800 * xFactor), 155);
    w.ShowView(0, nullptr);
    const CGEdit* market = w.Field(CComInquiryWnd::kMarketField);
    EXPECT_GE(market->width(), int(12 * xFactor));
    for (int i = 0; i < count; ++i) {
        const CGLabel* caption = w.GetLabel(firstLabel + i);
        const std::string text = caption->text().toStdString();
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text().trimmed()),
                  caption->width())
            << text;
        for (int j = i + 1; j < count; ++j) {
            EXPECT_FALSE(caption->geometry().intersects(w.GetLabel(firstLabel + j)->geometry()))
                << text << " / " << w.GetLabel(firstLabel + j)->text().toStdString();
            EXPECT_FALSE(
                w.Field(firstField + i)->geometry().intersects(w.Field(firstField + j)->geometry()))
                << text;
        }
    }
}

} // namespace inqtest
