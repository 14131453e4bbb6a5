/*
 * Produces the PDF bytes of a quote and wraps them with a MIME type and a file name for sharing.
 * buildShareFile awaits buildPdfBytes, which awaits loadLogo, then hands the quote's content and
 * the logo to paintQuotePdf. A logo that cannot be fetched does not stop the document: the network
 * image gives way to the built-in one, and that to no logo.
 */
#include "quote_export_service.h"

#include "features/orders/domain/quote_pdf_content.h"
#include "features/orders/domain/quote_pdf_text.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace orders {

namespace {

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

// The image at the address, or a null image on any failure.
QCoro::Task<QImage> fetchImage(QUrl url, QuoteExportService::LogoLimits limits)
{
    // The manager, the reply and the timer live in the coroutine frame across the wait. They are
    // destroyed in reverse order, so the reply goes before its manager.
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // A redirect may not leave http(s) nor go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(3);
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QNetworkReply *raw = reply.get();
    QTimer limit;
    limit.setSingleShot(true);
    // Aborting makes the reply emit finished, so a timeout resumes the wait below with an error
    // set instead of leaving it pending.
    QObject::connect(&limit, &QTimer::timeout, raw, &QNetworkReply::abort);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, limits](qint64 received, qint64 total) {
        // The total is -1 while the size is unknown, so the received count is checked as well.
        // With the default limit of 5242880 bytes, an announced 6000000 aborts at the first
        // progress signal.
        if (received > limits.maxBytes || total > limits.maxBytes)
            raw->abort();
    });
    limit.start(limits.timeout);
    co_await qCoro(raw, &QNetworkReply::finished);
    limit.stop();
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The address is tested again because redirects may have changed it; a reply without a status
    // reads as 0 and is refused.
    if (raw->error() != QNetworkReply::NoError || status != 200 || !isWebAddress(raw->url()))
        co_return QImage();
    const QByteArray data = raw->readAll();
    if (data.size() > limits.maxBytes)
        co_return QImage();
    co_return QImage::fromData(data);
}

} // namespace

const QString QuoteExportService::builtInLogoPath = QStringLiteral(":/assets/branding/zelto_restaurants_logo.png");

QCoro::Task<std::optional<QuotePdfLogo>> QuoteExportService::loadLogo(restaurant::RestaurantProfile profile) const
{
    const QUrl url(profile.logoUrl.trimmed(), QUrl::StrictMode);
    if (isWebAddress(url)) {
        auto fetching = fetchImage(url, m_limits);
        QImage image = co_await fetching;
        if (!image.isNull())
            co_return QuotePdfLogo{std::move(image), true};
    }
    QImage builtIn(builtInLogoPath);
    if (!builtIn.isNull())
        co_return QuotePdfLogo{std::move(builtIn), false};
    co_return std::nullopt;
}

QCoro::Task<QByteArray> QuoteExportService::buildPdfBytes(orders::QuoteDocument quote,
                                                          restaurant::RestaurantProfile profile) const
{
    auto loading = loadLogo(profile);
    const std::optional<QuotePdfLogo> logo = co_await loading;
    co_return paintQuotePdf(QuotePdfContent::build(quote, profile), logo);
}

QCoro::Task<QuoteShareFile> QuoteExportService::buildShareFile(orders::QuoteDocument quote,
                                                               restaurant::RestaurantProfile profile) const
{
    // The name is taken first because the quote is moved away on the next line.
    const QString name = quoteShareFileName(quote.quoteNumber);
    auto building = buildPdfBytes(std::move(quote), std::move(profile));
    QByteArray bytes = co_await building;
    co_return QuoteShareFile{std::move(bytes), QStringLiteral("application/pdf"), name};
}

} // namespace orders
