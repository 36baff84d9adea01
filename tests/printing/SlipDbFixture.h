#pragma once

// The slip tests that read the local database: the common and the individual databases open
// (a futures and an options contract of the symbol GUSYM, 4 decimals, multiplier 1000, and the
// instruments FUTCUR 201 and OPTCUR 1001) with the slip printer's stage of SlipTestSupport.h.

#include "localdb/ShellInputs.h"
#include "services/GlobalHandler.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/printing/SlipTestSupport.h"

namespace sliptest {

inline constexpr int32_t kFutureToken = 7001;
inline constexpr int32_t kOptionToken = 7002;
inline constexpr int32_t kOptionStrike = 1234500000; // 123.45

class SlipDbTest : public ReferenceDbFixture, public SlipStage {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        Install();
        Store(Contract(kFutureToken, "FUTCUR", "GUSYM", HostAt(2027, 1, 28, 14, 30)));
        Store(Contract(kOptionToken, "OPTCUR", "GUSYM", HostAt(2027, 1, 28, 14, 30), kOptionStrike,
                       "CE"));
        Store(Instrument(201, "FUTCUR"));
        Store(Instrument(1001, "OPTCUR"));
        gHandler.AddContractDecimals(kOptionToken, "GUSYM", 4);
    }
    void TearDown() override {
        Remove();
        ReferenceDbFixture::TearDown();
    }
    int ErrorBoxes() const {
        int n = 0;
        for (const auto& box : m_boxes->Boxes())
            n += box.text == QLatin1String("Error - cannot start print job");
        return n;
    }
};

} // namespace sliptest
