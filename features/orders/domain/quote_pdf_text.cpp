/*
 * Formats a quote's values as display text for its PDF and derives the PDF's file name, each
 * function working on its argument alone.
 */
#include "quote_pdf_text.h"

#include <cmath>

namespace orders {

QString quotePdfText(const QString &text)
{
    QString out = text;
    for (const QChar quote : {QChar(0x2018), QChar(0x2019), QChar(0x201A), QChar(0x201B)})
        out.replace(quote, QLatin1Char('\''));
    return out;
}

QString quoteAmountText(double amount)
{
    // Built by hand: Qt's own French format changes its group separator between versions.
    const qint64 cents = std::llround(std::abs(amount) * 100.0);
    const QString units = QString::number(cents / 100);
    QString grouped;
    for (int i = 0; i < units.size(); ++i) {
        // A separator goes wherever a multiple of three digits remains: "1234567" gets one before
        // the 2 and the 5.
        if (i > 0 && (units.size() - i) % 3 == 0)
            grouped += QChar(0x202F);
        grouped += units.at(i);
    }
    // An amount that rounds to zero gets no minus: -0.004 reads "0,00".
    const QString sign = amount < 0 && cents != 0 ? QStringLiteral("-") : QString();
    return sign + grouped + QLatin1Char(',') + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'))
        + QChar(0x00A0) + QStringLiteral("EUR");
}

QString quoteVatRateText(double rate)
{
    return QString::number(rate, 'f', 1) + QLatin1Char('%');
}

QString quoteShareFileName(const QString &quoteNumber)
{
    QString name = quoteNumber;
    for (QChar &c : name) {
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')
            || c == u'_' || c == u'-';
        if (!kept)
            c = QLatin1Char('_');
    }
    return name + QStringLiteral(".pdf");
}

} // namespace orders
