#pragma once

// CGlobalHandler: the one application-wide service object (gHandler). Its operations are
// grouped below by area; each group is implemented in its own GlobalHandler<Area>.cpp.

class CGlobalHandler {
public:
    CGlobalHandler();
    virtual ~CGlobalHandler();
    CGlobalHandler(const CGlobalHandler&) = delete;
    CGlobalHandler& operator=(const CGlobalHandler&) = delete;

    // --- message blocks ---

    // --- host message header and byte order ---

    // --- characters, texts and input checks ---

    // --- host time, dates and their texts ---

    // --- prices and numbers ---

    // --- book types, market types, status letters, months ---

    // --- code texts and message boxes ---

    // --- option pricing and implied volatility ---

    // --- treasury-bill futures and bond arithmetic ---

    // --- spread and cross-currency quotes ---

private:
};

extern CGlobalHandler& gHandler;
