#pragma once

#include <QString>

namespace orders {

// Typographic single quotes become the straight apostrophe: the PDF's standard font has them
// at other code points than Latin-1.
QString quotePdfText(const QString &text);

// fr_FR currency text with "EUR": thousands grouped by a narrow no-break space, decimal comma,
// two decimals, a no-break space, then "EUR" (1234.5 gives "1\u202F234,50\u00A0EUR").
QString quoteAmountText(double amount);

// "10.0%"
QString quoteVatRateText(double rate);

// The quote number kept to A-Z, a-z, 0-9, "_" and "-", then ".pdf".
QString quoteShareFileName(const QString &quoteNumber);

} // namespace orders
