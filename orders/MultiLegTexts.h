#pragma once

// Texts of the multi-leg order window's legs that its layout, keys and Enter step share.

#include <QString>

namespace MultiLegText {

inline const QString kTBill = QStringLiteral("FUTIRT");
inline const QString kPriceText = QStringLiteral("ORD PRC");
inline const QString kPriceDiffText = QStringLiteral("PRICE DIFF");
inline const QString kMarketText = QStringLiteral("MARKET");
inline const QString kQuoteCaption = QStringLiteral("QUOTE PRC");
inline const QString kYieldCaption = QStringLiteral("YIELD");
inline const QString kValuationCaption = QStringLiteral("VAL PRC");
// The treasury-bill price modes: quote price, yield, valuation price.
inline const QString kPriceModes[] = {QStringLiteral("QP"), QStringLiteral("YD"),
                                      QStringLiteral("VP")};

} // namespace MultiLegText
