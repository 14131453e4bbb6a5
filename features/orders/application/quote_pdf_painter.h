#pragma once

#include "features/orders/domain/quote_pdf_content.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace orders {

// The logo drawn in a quote's header, and whether it came from the restaurant's address.
struct QuotePdfLogo {
    QImage image{};
    bool fromNetwork = false;
};

// Lays a quote's texts out on A4 pages with 36 points of margin and returns the PDF bytes.
// The table's header is drawn again on every page it continues on.
QByteArray paintQuotePdf(const QuotePdfContent &content, const std::optional<QuotePdfLogo> &logo);

} // namespace orders
