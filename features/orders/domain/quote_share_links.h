#pragma once

#include "features/orders/domain/quote_document.h"

#include <QUrl>

namespace orders {

// The links of the export sheet. The amount is written with two decimals and a point.

// mailto: to the trimmed e-mail, the address percent-encoded ("?", "&" and "#" included) so
// that it never adds recipients or parameters; subject and body as query parameters.
QUrl quoteMailUrl(const orders::QuoteDocument &quote);
// The messaging service's click-to-chat link: the phone's digits as its path, the text as "text".
QUrl quoteWhatsappUrl(const orders::QuoteDocument &quote);
// sms: to the phone kept to digits and "+", the text as "body".
QUrl quoteSmsUrl(const orders::QuoteDocument &quote);

} // namespace orders
