// What the market tells its stations when it cannot trade: a market that cannot write its state
// refuses every change, so the stations hear that trading is halted, as a market close, and that
// it goes on, as a market open, once a write succeeds again.

#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimWire.h"

namespace {

constexpr int kSimHaltMarketOpen = 6511;
constexpr int kSimHaltMarketClose = 6521;
constexpr int kSimHaltEveryMarketType = 5;
constexpr char kSimHaltShown = char(0x80);
constexpr char kSimHaltHalted[] = "Trading is halted: the exchange cannot keep its state.";
constexpr char kSimHaltResumed[] = "Trading resumes: the exchange keeps its state again.";

} // namespace

void SimMarket::TellTrading(bool trading) {
    if (m_halted != trading) return; // the stations know
    m_halted = !trading;
    const QByteArray text(trading ? kSimHaltResumed : kSimHaltHalted);
    QByteArray m = SimWire::Message(trading ? kSimHaltMarketOpen : kSimHaltMarketClose,
                                    80 + int(text.size()), m_logon ? m_logon->Now() : 0);
    m[8] = m[9] = ' '; // the trading market's, not the exercise's or the liquidation's
    SimWire::Put16(m, 74, kSimHaltEveryMarketType);
    m[76] = kSimHaltShown;
    SimWire::Put16(m, 78, int(text.size()));
    SimWire::PutText(m, 80, int(text.size()), text);
    if (m_notices) m_notices(m);
}
