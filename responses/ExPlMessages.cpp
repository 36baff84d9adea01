/*
 * Fills one fixed-size answer from a stored request. The code follows from the request type, the
 * contract is looked up by token in the security file, and the rest is copied from the record. The
 * output is zeroed before anything else, so a value that no step sets reads as zero.
 */
#include "responses/ExPlMessages.h"

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"

#include <cstring>

namespace {

// A text cut of its trailing blanks into a zero-padded field.
void CopyTrimmed(char* to, std::size_t width, QByteArrayView text) {
    std::memset(to, 0, width);
    const QByteArrayView cut = TrimmedRight(text);
    // A text longer than the field is cut: 12 characters into the 10 of symbol keep the first 10.
    // A text that fills the field leaves no zero behind it, so a reader has to go by the field's
    // width.
    std::memcpy(to, cut.data(), std::min<std::size_t>(width, std::size_t(cut.size())));
}

} // namespace

void BuildExPlSlipRecord(const ExPlRecord& stored, ExPlRequest* out) {
    std::memset(out, 0, sizeof *out);
    switch (stored.requestType) {
    case 1:
        out->header.transCode = TransCode::ExPlConfirmed;
        break;
    case 2:
        out->header.transCode = TransCode::ExPlModified;
        break;
    case 3:
        out->header.transCode = TransCode::ExPlCancelled;
        break;
    default:
        break;
    }
    ContractRecord contract{};
    // Without a database or a matching token the contract fields keep their zeros, and the rest of
    // the record is still filled.
    if (gLocalDB && gLocalDB->GetSecNameByToken(stored.token, &contract) == 0) {
        CopyTrimmed(out->instrument, sizeof out->instrument, FieldText(contract.instrumentName));
        CopyTrimmed(out->symbol, sizeof out->symbol, FieldText(contract.symbol));
        out->expiry = ToWire(contract.expiryDate);
        out->strike = ToWire(contract.strikePrice);
        CopyTrimmed(out->optionType, sizeof out->optionType, FieldText(contract.optionType));
    }
    // An entry mode other than 'E' counts as position liquidation.
    out->explKind = stored.entryMode == 'E' ? kExPlExercise : kExPlPosLiq;
    out->explNumber = stored.explNumber;
    out->marketType = 1;
    CopyTrimmed(out->account, sizeof out->account, FieldText(stored.account));
    out->quantity = stored.quantity;
    out->proClient = stored.proClient;
    out->exerciseChoice = stored.exerciseChoice;
    out->entryTime = stored.entryTime;
    out->branchId = stored.branchId;
    out->userId = stored.userId;
    CopyTrimmed(out->tradingMember, sizeof out->tradingMember, FieldText(stored.memberId));
    CopyTrimmed(out->remarks, sizeof out->remarks, FieldText(stored.remarks));
    CopyTrimmed(out->participant, sizeof out->participant,
                QByteArrayView(stored.participant, sizeof stored.participant));
}
