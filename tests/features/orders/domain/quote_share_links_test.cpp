/*
 * Checks the links that share a quote by mail, SMS and WhatsApp. Quotes come from quoteFor with a
 * fixed number and total, so only the contact details vary. The mail test parses the link to see
 * where each part of the address ended up, and the other checks compare the whole link text.
 */
#include "features/orders/domain/quote_share_links.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace orders;

namespace {

orders::QuoteDocument quoteFor(const QString &email, const QString &phone)
{
    orders::QuoteDocument quote;
    quote.quoteNumber = QStringLiteral("DEV-20250131-4521-0012");
    quote.totalTtc = 1250;
    quote.customer.email = email;
    quote.customer.phone = phone;
    return quote;
}

} // namespace

TEST(QuoteShareLinksTest, AnAddressNeverAddsRecipientsOrParameters)
{
    // Each address holds a character that has a meaning in a URL: "?", "&" or "#". It must stay
    // inside the path, encoded.
    for (const char *address : {"a@b.fr?bcc=x@y", " a@b.fr&cc=z@y ", "a@b.fr#x"}) {
        const QUrl url = quoteMailUrl(quoteFor(QString::fromUtf8(address), {}));
        EXPECT_EQ(url.scheme(), "mailto");
        EXPECT_EQ(url.path(QUrl::FullyDecoded), QString::fromUtf8(address).trimmed()) << address;
        EXPECT_FALSE(url.hasFragment()) << address;
        const QUrlQuery query(url);
        QStringList keys;
        for (const auto &item : query.queryItems())
            keys << item.first;
        // Comparing the whole key list also catches an added bcc or cc.
        EXPECT_EQ(keys, QStringList({"subject", "body"})) << url.toString().toStdString();
        // QUrlQuery does not turn "+" into a space, so the test does it before comparing.
        EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded).replace('+', ' '), "Devis DEV-20250131-4521-0012");
    }
    const QUrl plain = quoteMailUrl(quoteFor(QStringLiteral("a@b.fr"), {}));
    EXPECT_EQ(plain.toString(), "mailto:a@b.fr?subject=Devis+DEV-20250131-4521-0012&body=Bonjour%2C+vous+trouverez+le+"
                                "devis+DEV-20250131-4521-0012.+Montant%3A+1250.00+EUR.");
}

TEST(QuoteShareLinksTest, PhonesKeepTheirDigitsAndThePlusForSms)
{
    const auto quote = quoteFor({}, QStringLiteral("+33 6 12-34 45 21"));
    // Spaces and dashes go in both links; the leading plus stays for sms and is dropped for wa.me.
    EXPECT_EQ(quoteSmsUrl(quote).toString(), "sms:+33612344521?body=Devis+DEV-20250131-4521-0012+-+1250.00+EUR");
    EXPECT_EQ(quoteWhatsappUrl(quote).toString(), "https://wa.me/33612344521?text=Devis+DEV-20250131-4521-0012+-+1250.00+EUR");
}
