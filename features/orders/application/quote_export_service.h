#pragma once

#include "features/orders/application/quote_pdf_painter.h"
#include "features/orders/domain/quote_document.h"
#include "features/restaurant/domain/restaurant_profile.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace orders {

// A PDF ready for the share sheet.
struct QuoteShareFile {
    QByteArray bytes{};
    QString mimeType{};
    QString name{};
};

// Lays quotes out as PDF documents. Holds nothing between calls.
class QuoteExportService {
public:
    // How far the restaurant's logo address is followed.
    struct LogoLimits {
        std::chrono::milliseconds timeout{10000};
        qint64 maxBytes = 5 * 1024 * 1024;
    };

    QuoteExportService() = default;
    explicit QuoteExportService(LogoLimits limits) : m_limits(limits) {}

    QCoro::Task<QByteArray> buildPdfBytes(orders::QuoteDocument quote, restaurant::RestaurantProfile profile) const;
    QCoro::Task<QuoteShareFile> buildShareFile(orders::QuoteDocument quote,
                                               restaurant::RestaurantProfile profile) const;

    // The application's own logo.
    static const QString builtInLogoPath;

private:
    // The logo at the profile's http or https address; any failure (status, time, size, not an
    // image, another scheme) gives the built-in logo, and failing that none.
    QCoro::Task<std::optional<QuotePdfLogo>> loadLogo(restaurant::RestaurantProfile profile) const;

    LogoLimits m_limits{};
};

} // namespace orders
