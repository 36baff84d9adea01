#pragma once

// CSentRequest: the number of the order request a window sent last, so that the exchange's
// refusal of that request, which carries the number back (bytes 220 to 223 of an order and of a
// spread order message), takes back what the window said of it, and a refusal of any other
// request (another window's, an earlier one) does not. Lives on the window's thread.

#include <QByteArrayView>

#include <cstdint>
#include <initializer_list>

class CSentRequest {
public:
    // What a window says in place of its "complete" when the exchange refused its request.
    static constexpr char kRefusedText[] = "Refused by the exchange: the message area says why.";

    // The request this thread posted last is the window's.
    void Sent();
    // The window no longer speaks of its request (opened afresh, closed).
    void Forget() { m_nNumber = 0; }
    // Whether `message` is one of the refusal codes `refusals` at all.
    static bool IsRefusal(QByteArrayView message, std::initializer_list<std::int16_t> refusals);
    // Whether the refusal `message` is of the request sent; a refusal taken is forgotten, so it
    // is taken once.
    bool TakeRefusal(QByteArrayView message);

private:
    std::int32_t m_nNumber = 0;
};
