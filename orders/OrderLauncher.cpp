/*
 * Turns a request to enter, change, cancel or view an order into a filled preset posted to the
 * right window. OpenOrderWindow drives it: the Security List's selection, the logon state and the
 * saved defaults shape the preset, then either HandOver posts it to a dialog or KindOfOperation
 * and TakeWindow find the window that gets it. The defaults held in the launcher come from
 * LoadDefaults, so a preset opened before that call carries none of the saved values. Most
 * refusals are silent returns. One launcher serves the whole program and is made on first request.
 */
#include "orders/OrderLauncher.h"

#include "localdb/LocalDB.h"
#include "orders/OrderSession.h"
#include "orders/PresetCodes.h"
#include "orders/PresetText.h"
#include "platform/win/MessageBox.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChildView.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <memory>

namespace {

std::unique_ptr<COrderLauncher> gLauncher;

constexpr int kWindowInstanceLimit = 1;

// Presets that the depth windows start with a click or a key name their contract themselves:
// the Security List's selection does not replace it.
bool SkipsSecurityList(int source) {
    return source == PresetSource::kMarketByPrice ||
           source == PresetSource::kMarketByAggregateToo ||
           source == PresetSource::kTBillMarketByPriceToo;
}

// Presets from the depth windows keep the quantity of their depth row.
bool KeepsDepthQuantity(int source) {
    return SkipsSecurityList(source) || source == PresetSource::kMarketByAggregate;
}

// The order log, the spread order details and the previous trades name an existing order or
// trade: no instrument lookup.
bool IsBookSource(int source) {
    return source == PresetSource::kOrderLog || source == PresetSource::kSpreadOrderDetails ||
           source == PresetSource::kPreviousTrades;
}

} // namespace

// The launcher stays owned by gLauncher, so callers must not delete the pointer or keep it past
// DeleteOrderLauncher. A call after that deletion builds a new launcher, with none of the defaults
// loaded into the old one.
COrderLauncher* GetOrderLauncher() {
    if (!gLauncher) gLauncher = std::make_unique<COrderLauncher>();
    return gLauncher.get();
}

void DeleteOrderLauncher() {
    gLauncher.reset();
}

// A market outside 0 to kNumMarkets - 1 is ignored, which keeps the index into m_Defaults in
// range.
void COrderLauncher::LoadDefaults(int market, bool enabled) {
    if (market < 0 || market >= kNumMarkets) return;
    OrderEntryDefaultsRecord& record = m_Defaults[market];
    // Cleared before the database is asked, so a disabled market, a missing database or a failed
    // read leaves an empty record and not the previous values.
    record = OrderEntryDefaultsRecord{};
    OrderEntryDefaults saved{};
    if (!enabled || !gLocalDB || gLocalDB->GetOrderEntryDefaults(&saved, int16_t(market)) != 0)
        return;
    SetFieldText(record.defaultQuantity, FieldText(saved.defaultQuantity));
    SetFieldText(record.remarks, FieldText(saved.remarks));
    record.quantityChoice = saved.quantityChoice;
    record.marketType = saved.marketType;
    record.proClient = saved.proClient;
    SetFieldText(record.accountNumber, FieldText(saved.accountNumber));
}

// Slot 0 is marked free before the window is created. The result tells only whether creation
// succeeded; TakeWindow reads the slot again for the handle.
bool COrderLauncher::CreateStatusWindow(int kind) {
    gApp.m_WindowKinds.SetFree(kind, 0, true);
    CWindowCreator creator;
    return creator.CreateByKind(kind, 1) != nullptr;
}

// Turns a one-letter market type into its book code, ignoring case. Text that matches none of the
// letters, empty text included, becomes the IDS_BOOK_RL code. That makes it a one-time step: a
// finished book code passed in again is compared with the letters, not with the codes.
void COrderLauncher::NormalizeBookType(char (&bookType)[3]) {
    struct Letter {
        std::uint16_t letter;
        std::uint16_t book;
    };
    static constexpr Letter kLetters[] = {{IDS_MKT_NORMAL_LETTER, IDS_BOOK_RL},
                                          {IDS_MKT_ODDLOT_LETTER, IDS_BOOK_OL},
                                          {IDS_MKT_RETDEBT_LETTER, IDS_BOOK_RD},
                                          {IDS_MKT_AUCTION_LETTER, IDS_BOOK_AU}};
    const QByteArray text = FieldText(bookType).toByteArray();
    for (const Letter& l : kLetters) {
        if (text.compare(StringTable::Load(l.letter), Qt::CaseInsensitive) == 0) {
            SetFieldText(bookType, StringTable::Load(l.book));
            return;
        }
    }
    SetFieldText(bookType, StringTable::Load(IDS_BOOK_RL));
}

std::int16_t COrderLauncher::LookUpInstrumentId(const char* instrument) {
    return OrderSession::InstrumentId(QByteArrayView(instrument));
}

// Returns 1 only when a selected row was copied. A list that is shown but has no selection still
// has an effect: the preset has already been reset to the market defaults when 0 is returned.
int COrderLauncher::TakeSecurityListSelection(OrderPreset& preset) const {
    if (!m_pSecurityList || !m_pSecurityList->IsShown()) return 0;
    ResetToMarketDefaults(preset);
    QStringList columns;
    int market = 0;
    if (!m_pSecurityList->FirstSelectedRow(columns, market)) return 0;
    // A short row is padded so that the seven reads below stay in range. A row of four columns
    // gains three empty ones, which clears expiry, strike and option type.
    while (columns.size() < 7)
        columns << QString();
    SetFieldString(preset.bookType, columns[0]);
    SetFieldString(preset.instrument, columns[1]);
    SetFieldString(preset.symbol, columns[2]);
    SetFieldString(preset.series, columns[3]);
    SetFieldString(preset.expiry, columns[4]);
    SetFieldString(preset.strike, columns[5]);
    SetFieldString(preset.optionType, columns[6]);
    SetFieldText(preset.price, StringTable::Load(IDS_PRICE_WHOLE_ZERO));
    // The row's market is folded into two cases: 1 or more takes the kMarketCD lot, 0 or less the
    // kMarketCM lot.
    const int rowMarket = market >= 1 ? kMarketCD : kMarketCM;
    SetFieldText(preset.quantity, QByteArray::number(OrderSession::DefaultLot(rowMarket)));
    return 1;
}

// Goes by the application's current market, not by preset.market, which it overwrites. With a
// current market other than kMarketCD or kMarketCM the preset stays untouched, and the saved
// defaults are not applied either.
void COrderLauncher::ResetToMarketDefaults(OrderPreset& preset) const {
    const int market = gApp.m_nCurrentMarket;
    const bool quickCancel = preset.operation == PresetOp::kQuickCancellation;
    const QByteArray instrumentPlaceholder = StringTable::Load(IDS_INSTRUMENT_PLACEHOLDER);
    if (market == kMarketCD) {
        preset.market = kMarketCD;
        SetFieldText(preset.instrument,
                     quickCancel ? instrumentPlaceholder : QByteArrayView(kCurrencyFutures));
        SetFieldText(preset.symbol, StringTable::Load(IDS_SYMBOL_PLACEHOLDER));
        SetFieldText(preset.series, "");
        SetFieldText(preset.expiry, StringTable::Load(IDS_DATE_PLACEHOLDER));
        if (preset.operation == PresetOp::kOfflineSheet)
            SetFieldText(preset.leg2Expiry, StringTable::Load(IDS_DATE_PLACEHOLDER));
        SetFieldText(preset.strike, "");
        SetFieldText(preset.optionType, "");
    } else if (market == kMarketCM) {
        preset.market = kMarketCM;
        SetFieldText(preset.instrument,
                     quickCancel ? instrumentPlaceholder : QByteArrayView(kEquity));
        SetFieldText(preset.symbol, StringTable::Load(IDS_SYMBOL_PLACEHOLDER));
        SetFieldText(preset.series, kSeriesPlaceholder);
        SetFieldText(preset.expiry, "");
        SetFieldText(preset.strike, "");
        SetFieldText(preset.optionType, "");
    } else {
        return;
    }
    // Price and quantity must be set before ApplyOrderDefaults, which tests both to decide what to
    // fill in.
    SetFieldText(preset.price, StringTable::Load(IDS_PRICE_WHOLE_ZERO));
    SetFieldText(preset.quantity, StringTable::Load(IDS_QUANTITY_PLACEHOLDER));
    ApplyOrderDefaults(preset);
}

// Reads the kMarketCD entries whatever preset.market holds. It can run more than once on the same
// preset, as the Security List step and the later instrument check may each reach it.
void COrderLauncher::ApplyOrderDefaults(OrderPreset& preset) const {
    const OrderEntryDefaultsRecord& defaults = m_Defaults[kMarketCD];
    if (preset.operation != PresetOp::kSpreadOrder && ReadsAsZero(preset.price)) {
        SetFieldText(preset.price, StringTable::Load(IDS_PRICE_WHOLE_ZERO) + "." +
                                       StringTable::Load(IDS_PRICE_DECIMAL_ZERO));
    }
    // A saved market type of 1 forces the IDS_BOOK_RL code, except on a preset already holding the
    // IDS_BOOK_AU code. Other values leave the book type alone.
    if (defaults.marketType == 1 && FieldText(preset.bookType) != StringTable::Load(IDS_BOOK_AU))
        SetFieldText(preset.bookType, StringTable::Load(IDS_BOOK_RL));
    SetFieldText(preset.remarks, FieldText(defaults.remarks));

    const PreviousOrderDetails& previous = m_PreviousOrderDetails[kMarketCD];
    // The account of the previous order wins over the saved defaults while accountSwitch is set.
    // Without it, 1 takes the member id, 2 the saved account number, and other values keep what
    // the preset holds.
    if (previous.accountSwitch) {
        preset.proClient = previous.proClient;
        SetFieldText(preset.account, FieldText(previous.account));
    } else if (defaults.proClient == 1) {
        preset.proClient = 1;
        SetFieldText(preset.account, OrderSession::MemberId(kMarketCD));
    } else if (defaults.proClient == 2) {
        preset.proClient = 2;
        SetFieldText(preset.account, FieldText(defaults.accountNumber));
    }

    if (gHandlerShell.GetMarketWatchSelectedRowKind() != WatchRowKind::kCrossCurrency)
        ApplyQuantityDefaults(preset, defaults);
    // The COL-order default is the user value that logon completion applies.
    preset.colOrder = gApp.m_nCloseOutDefault;
}

// Works by quantityChoice: 0 replaces both quantities with the contract's lot, 1 replaces only
// those that read as zero, and 2 puts in the saved quantity at the end.
void COrderLauncher::ApplyQuantityDefaults(OrderPreset& preset,
                                           const OrderEntryDefaultsRecord& defaults) const {
    const QByteArray symbolPlaceholder = StringTable::Load(IDS_SYMBOL_PLACEHOLDER);
    const int rule = defaults.quantityChoice;
    if (FieldText(preset.symbol) != symbolPlaceholder) {
        const bool depth = KeepsDepthQuantity(preset.source);
        QByteArray lot;
        // The lot is looked up on first need and kept, so two replaced quantities cost one
        // database read and none replaced costs no read. Without a database or a matching record
        // the default lot stands in.
        auto contractLot = [&]() -> const QByteArray& {
            if (lot.isEmpty()) {
                ContractRecord rec;
                const ContractKey key = PresetContractKey(preset);
                // The contract's minimum lot, at offset 84 of its record, else its regular lot.
                const std::int32_t value =
                    gLocalDB && gLocalDB->GetSecRecordByDescriptor(key, &rec, 1) == 0
                        ? (rec.contractValue != 0 ? rec.contractValue : rec.regularLot)
                        : OrderSession::DefaultLot(kMarketCD);
                lot = QByteArray::number(value);
            }
            return lot;
        };
        auto fill = [&](auto& quantity) {
            // With rule 1, a first quantity that reads as zero, a second of 500 and a lot of 25,
            // the first becomes 25 and the second stays 500.
            const bool replace = rule == 0 || (rule == 1 && ReadsAsZero(quantity));
            if (replace && !depth) SetFieldText(quantity, contractLot());
        };
        fill(preset.quantity);
        fill(preset.secondQuantity);
    } else if (ReadsAsZero(preset.quantity)) {
        SetFieldText(preset.quantity, StringTable::Load(IDS_QUANTITY_PLACEHOLDER));
        SetFieldText(preset.secondQuantity, StringTable::Load(IDS_QUANTITY_PLACEHOLDER));
    }
    // Runs after both branches above, so the saved quantity also replaces a placeholder when no
    // symbol is chosen.
    if (rule == 2 && preset.source != PresetSource::kMarketByAggregate &&
        preset.source != PresetSource::kMarketByAggregateToo) {
        const QByteArray typed = FieldText(defaults.defaultQuantity).toByteArray();
        // A saved quantity that reads as zero gives way to the default lot. Longer text is cut to
        // ten characters: 123456789012 becomes 1234567890.
        const QByteArray quantity = ReadsAsZero(typed)
                                        ? QByteArray::number(OrderSession::DefaultLot(kMarketCD))
                                        : typed.left(10);
        SetFieldText(preset.quantity, quantity);
        SetFieldText(preset.secondQuantity, quantity);
    }
}

// Returns false for an operation without a window kind of its own, and OpenOrderWindow then stops
// without a message.
bool COrderLauncher::KindOfOperation(const OrderPreset& preset, int& kind, int& limit) {
    limit = kWindowInstanceLimit;
    switch (preset.operation) {
    case PresetOp::kTradeModification:
    case PresetOp::kTradeCancellation:
        kind = kWndTrade;
        return true;
    case PresetOp::kOrderModification:
    case PresetOp::kOrderCancellation:
    case PresetOp::kOrderEntry:
    case PresetOp::kQuickCancellation:
        kind = kWndOrder;
        return true;
    case PresetOp::kSpreadOrder:
    case PresetOp::kMultiLegModification:
    case PresetOp::kMultiLegCancellation:
        kind = kWndMultiLegOrder;
        return true;
    case PresetOp::kOrderStatus:
        kind = kWndOrderStatus;
        return true;
    case PresetOp::kSpreadOrderStatus:
        kind = kWndSpdOrderStatus;
        return true;
    case PresetOp::kCallerKind:
    case PresetOp::kCallerKindToo:
        // The caller names the kind in the preset's first word; it must be one of the table.
        kind = limit = preset.side;
        // The kind is caller data and is used for window table lookups later, so negative values
        // and kNumWindowKinds itself are refused.
        return kind >= 0 && kind < kNumWindowKinds;
    default:
        return false;
    }
}

bool COrderLauncher::EntryWindowInUse(int kind) {
    const WindowSlot slot = gApp.m_WindowKinds.Slot(kind, 0);
    return win::IsWindow(slot.hWnd) && !slot.bFree;
}

// True means the preset has been posted and the caller must stop. A kHandOver preset with an
// operation not listed here returns false and goes on to the ordinary window search.
bool COrderLauncher::HandOver(const OrderPreset& preset) const {
    auto post = [&](win::HWND target) {
        gHandler.PostDataMessage(target, Msg::OpenOrPreset, 0, &preset, sizeof preset);
    };
    if (preset.source == PresetSource::kHandOver) {
        switch (preset.operation) {
        case PresetOp::kOfflineSheet:
            post(gApp.m_WindowKinds.Slot(kWndOfflineOrder, 0).hWnd);
            return true;
        case PresetOp::kCloseOutDialog:
            post(gApp.m_WindowKinds.Slot(kWndCloseOutOrder, 0).hWnd);
            return true;
        case PresetOp::kMultiTradeDialog:
            post(gApp.m_WindowKinds.Slot(kWndMultiTradeCxlMod, 0).hWnd);
            return true;
        default:
            return false;
        }
    }
    if (preset.source == PresetSource::kCalculator) {
        post(m_hFutPriceYieldCalc);
        return true;
    }
    return false;
}

// Tries a free window first, then a kind-specific way to reuse or create one. Returns 0 when there
// is none; only the non-status kinds tell the user so.
win::HWND COrderLauncher::TakeWindow(int kind, int limit) const {
    if (win::HWND hwnd = gApp.GetFreeWindow(kind, limit)) return hwnd;
    if (kind == kWndOrderStatus || kind == kWndSpdOrderStatus) {
        // The status windows are made on first use and reused afterwards, free or not.
        WindowSlot first = gApp.m_WindowKinds.Slot(kind, 0);
        if (win::IsWindow(first.hWnd)) return first.hWnd;
        if (gApp.m_WindowKinds.OpenCount(kind) >= gApp.m_WindowKinds.MaxInstances(kind)) return 0;
        if (!CreateStatusWindow(kind)) return 0;
        // The slot is read again because the copy in first dates from before the window was
        // created.
        first = gApp.m_WindowKinds.Slot(kind, 0);
        return win::IsWindow(first.hWnd) ? first.hWnd : 0;
    }
    // A window in use is taken again while it is on screen: it is re-preset.
    const CMDIChildView* view = CMDIChildView::InSlot(kind, 0);
    // Marking slot 0 free is what lets the second GetFreeWindow call offer the window that the
    // first one passed over.
    if (view && view->isVisible()) {
        gApp.m_WindowKinds.SetFree(kind, 0, true);
        return gApp.GetFreeWindow(kind, limit);
    }
    win::MessageBox(0, QString::fromLatin1(kNoMoreWindows), QString::fromLatin1(kMessageCaption),
                    win::MB_OK);
    return 0;
}

// Takes the preset by value, so the changes made on the way never reach the caller's copy.
void COrderLauncher::OpenOrderWindow(OrderPreset preset) {
    // Has to come before NormalizeBookType, since the selected row's first column overwrites the
    // book type.
    if (!SkipsSecurityList(preset.source)) TakeSecurityListSelection(preset);
    NormalizeBookType(preset.bookType);

    const bool cdLoggedOn = OrderSession::IsLoggedOn(kMarketCD);
    const bool noNumbers = preset.orderNumber == 0 && preset.tradeNumber == 0;
    if (IsBookSource(preset.source)) {
        // Freeing the order window here also keeps it from blocking another entry window in the
        // EntryWindowInUse check below.
        gApp.m_WindowKinds.SetFree(kWndOrder, 0, true);
        if (!cdLoggedOn) ResetToMarketDefaults(preset);
    } else {
        const std::int16_t id = LookUpInstrumentId(preset.instrument);
        // An unknown instrument without order or trade numbers falls back to the market defaults.
        // With a number the preset refers to something existing, so its contract is kept and only
        // the order defaults are added.
        if (id == -1) {
            if (noNumbers)
                ResetToMarketDefaults(preset);
            else
                ApplyOrderDefaults(preset);
        } else {
            if (noNumbers) preset.market = kMarketCD;
            ApplyOrderDefaults(preset);
            // Instruments with ids above kLastCash need the kMarketCD logon; without it the
            // preset's contract is replaced by the current market's defaults.
            if (id > InstrumentIds::kLastCash && !cdLoggedOn) ResetToMarketDefaults(preset);
        }
    }

    const int op = preset.operation;
    if ((op == PresetOp::kMultiLegModification || op == PresetOp::kMultiLegCancellation ||
         op == PresetOp::kSpreadOrderStatus) &&
        preset.orderNumber == 0) {
        if (!cdLoggedOn) return;
        preset.market = kMarketCD;
    }

    // Comes before the offline sheet is closed below, as that sheet can itself be the receiver of
    // the preset.
    if (HandOver(preset)) return;

    int kind = 0;
    int limit = 0;
    if (!KindOfOperation(preset, kind, limit)) return;

    // An open offline sheet that is sending blocks the request; otherwise it is closed first.
    // Either callback may be unset, and its step is then skipped.
    if (gApp.m_WindowKinds.OpenCount(kWndOfflineOrder) > 0) {
        if (m_fnOfflineSheetSending && m_fnOfflineSheetSending()) return;
        if (m_fnCloseOfflineSheet) m_fnCloseOfflineSheet();
    }

    if (kind == kWndOrder || kind == kWndMultiLegOrder || kind == kWndTrade) {
        for (const int other : {kWndOrder, kWndMultiLegOrder, kWndTrade}) {
            // The three entry kinds exclude one another, but a kind does not block itself. With
            // the order window in use, a spread order is dropped while an order cancellation goes
            // on to TakeWindow.
            if (other != kind && EntryWindowInUse(other)) return;
        }
        if (gApp.m_WindowKinds.OpenCount(kWndCloseOutOrder) > 0) return;
    }

    const win::HWND target = TakeWindow(kind, limit);
    if (!target) return;
    gHandler.PostDataMessage(target, Msg::OpenOrPreset, 0, &preset, sizeof preset);
}
