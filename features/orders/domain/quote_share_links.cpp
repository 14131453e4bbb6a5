/*
 * Builds the links that hand a quote over to a mail, chat or SMS application, with the text
 * already filled in. Each public function reduces the customer's contact to what its link accepts,
 * composes a French message from the quote number and total, and passes it through the same query
 * encoder. Nothing is sent or checked here: an empty e-mail or phone still yields a link, without
 * a recipient.
 */
#include "quote_share_links.h"

#include <QUrlQuery>

namespace orders {

namespace {

QString plainAmount(double amount)
{
    return QString::number(amount, 'f', 2);
}

QString shortText(const orders::QuoteDocument &quote)
{
    return QStringLiteral("Devis ") + quote.quoteNumber + QStringLiteral(" - ") + plainAmount(quote.totalTtc)
        + QStringLiteral(" EUR");
}

// Spaces, dots and other separators go; "+33 6 12" gives "33612", or "+33612" with keepPlus.
QString keptCharacters(const QString &text, bool keepPlus)
{
    QString kept;
    for (const QChar c : text)
        if (c.isDigit() || (keepPlus && c == u'+'))
            kept += c;
    return kept;
}

// Query values with every delimiter encoded and spaces as "+".
QString encodedQuery(const QList<std::pair<QString, QString>> &items)
{
    QStringList pairs;
    for (const auto &[key, value] : items) {
        // Spaces are spared here so the next step can turn them into "+"; a "+" in the text is
        // already "%2B" by then and stays distinct.
        QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value, " "));
        encoded.replace(QLatin1Char(' '), QLatin1Char('+'));
        pairs << key + QLatin1Char('=') + encoded;
    }
    return pairs.join(QLatin1Char('&'));
}

} // namespace

QUrl quoteMailUrl(const orders::QuoteDocument &quote)
{
    const QString address = quote.customer.email.trimmed();
    const QString body = QStringLiteral("Bonjour, vous trouverez le devis ") + quote.quoteNumber
        + QStringLiteral(". Montant: ") + plainAmount(quote.totalTtc) + QStringLiteral(" EUR.");
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Strict mode takes the path as already encoded; the default mode would encode each "%" again.
    url.setPath(QString::fromLatin1(QUrl::toPercentEncoding(address, "@")), QUrl::StrictMode);
    url.setQuery(encodedQuery({{QStringLiteral("subject"), QStringLiteral("Devis ") + quote.quoteNumber},
                               {QStringLiteral("body"), body}}),
                 QUrl::StrictMode);
    return url;
}

QUrl quoteWhatsappUrl(const orders::QuoteDocument &quote)
{
    QUrl url(QStringLiteral("https://wa.me/"));
    url.setPath(QLatin1Char('/') + keptCharacters(quote.customer.phone, false));
    url.setQuery(encodedQuery({{QStringLiteral("text"), shortText(quote)}}), QUrl::StrictMode);
    return url;
}

QUrl quoteSmsUrl(const orders::QuoteDocument &quote)
{
    QUrl url;
    url.setScheme(QStringLiteral("sms"));
    url.setPath(keptCharacters(quote.customer.phone, true));
    url.setQuery(encodedQuery({{QStringLiteral("body"), shortText(quote)}}), QUrl::StrictMode);
    return url;
}

} // namespace orders
