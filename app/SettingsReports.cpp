#include "app/SettingsReports.h"

#include "platform/registry/Registry.h"
#include "platform/win/MessageBox.h"
#include "services/GlobalHandler.h"

namespace {
constexpr char kCaption[] = "ZOVA-CDS";
} // namespace

void InstallSettingsReports() {
    // Called on the thread that made the change or on the store's writer thread: the log takes
    // entries of any thread, and a box raised off the GUI thread is shown by it.
    zreg::SetDamageReporter([](zreg::StoreReport kind, const QString& text) {
        gHandler.WriteApplicationLog(text.toUtf8());
        if (kind != zreg::StoreReport::Damaged)
            win::MessageBox(0, text, QLatin1String(kCaption), win::MB_OK | win::MB_ICONEXCLAMATION);
    });
}

void RemoveSettingsReports() {
    zreg::RegFlushKey(zreg::HKEY_CURRENT_USER);
    zreg::SetDamageReporter(nullptr);
}
