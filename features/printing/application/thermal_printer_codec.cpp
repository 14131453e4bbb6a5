/*
 * Reduces free text to the small character set of the tickets and turns it into bytes. normalize()
 * works in a fixed order: line ends, replacements from the table, upper case, then a space for
 * whatever is still outside the set. Both encoders run it first, which is what lets toAscii()
 * convert character by character.
 */
#include "thermal_printer_codec.h"

#include <QHash>

namespace printing {

namespace {

const QHash<QChar, QString> &replacements()
{
    // Built once, on the first call, then shared read-only. Each character of the first argument
    // to add() becomes a key of its own.
    static const QHash<QChar, QString> table = [] {
        QHash<QChar, QString> map;
        const auto add = [&map](const QString &characters, const QString &replacement) {
            for (const QChar c : characters)
                map.insert(c, replacement);
        };
        add(QStringLiteral("àáâäãå"), QStringLiteral("a"));
        add(QStringLiteral("ç"), QStringLiteral("c"));
        add(QStringLiteral("èéêë"), QStringLiteral("e"));
        add(QStringLiteral("ìíîï"), QStringLiteral("i"));
        add(QStringLiteral("ñ"), QStringLiteral("n"));
        add(QStringLiteral("òóôöõ"), QStringLiteral("o"));
        add(QStringLiteral("ùúûü"), QStringLiteral("u"));
        add(QStringLiteral("ýÿ"), QStringLiteral("y"));
        add(QStringLiteral("œ"), QStringLiteral("oe"));
        add(QStringLiteral("æ"), QStringLiteral("ae"));
        add(QStringLiteral("ÀÁÂÄÃÅ"), QStringLiteral("A"));
        add(QStringLiteral("Ç"), QStringLiteral("C"));
        add(QStringLiteral("ÈÉÊË"), QStringLiteral("E"));
        add(QStringLiteral("ÌÍÎÏ"), QStringLiteral("I"));
        add(QStringLiteral("Ñ"), QStringLiteral("N"));
        add(QStringLiteral("ÒÓÔÖÕ"), QStringLiteral("O"));
        add(QStringLiteral("ÙÚÛÜ"), QStringLiteral("U"));
        add(QStringLiteral("Ý"), QStringLiteral("Y"));
        add(QStringLiteral("Œ"), QStringLiteral("OE"));
        add(QStringLiteral("Æ"), QStringLiteral("AE"));
        add(QStringLiteral("\u2019\u2018\u201B"), QStringLiteral("'"));
        add(QStringLiteral("\u201C\u201D"), QStringLiteral("\""));
        add(QStringLiteral("\u2013\u2014\u2022"), QStringLiteral("-"));
        add(QStringLiteral("\u2026"), QStringLiteral("..."));
        add(QStringLiteral("\u20AC"), QStringLiteral("EUR"));
        return map;
    }();
    return table;
}

// Lower case is refused, so this test must come after toUpper(); before it, ordinary letters would
// be blanked.
bool inRepertoire(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
        return true;
    return QStringView(u" \n-+/:.,()'\"&_=").contains(c);
}

QByteArray toAscii(const QString &normalized)
{
    QByteArray bytes;
    bytes.reserve(normalized.size());
    // The cast keeps one byte per character, which is exact only for normalised text. A line feed
    // becomes a space so that a text cannot break its printed line.
    for (const QChar c : normalized)
        bytes.append(c == u'\n' ? ' ' : char(c.unicode()));
    return bytes;
}

} // namespace

QString ThermalPrinterCodec::normalize(const QString &text)
{
    QString unified = text;
    // Pairs go first: the other way round, "\r\n" would become two line feeds.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');

    const auto &table = replacements();
    QString replaced;
    replaced.reserve(unified.size());
    for (const QChar c : unified) {
        const auto it = table.constFind(c);
        if (it != table.cend())
            replaced += *it;
        else if (c == u'\t' || c == QChar(0x00A0))
            replaced += u' ';
        else
            replaced += c;
    }

    // Upper-casing can lengthen the string ("ß" becomes "SS"), so it is done on the whole text
    // before the filter. The filter works on UTF-16 units, so an emoji stored as a surrogate pair
    // leaves two spaces.
    QString upper = replaced.toUpper();
    for (QChar &c : upper) {
        if (!inRepertoire(c))
            c = u' ';
    }
    return upper;
}

QByteArray ThermalPrinterCodec::encodeLine(const QString &text)
{
    QByteArray bytes = encodeRawText(text);
    // Line feeds are already spaces here, so trailing ones go too, and a text of spaces alone
    // gives an empty array.
    while (bytes.endsWith(' '))
        bytes.chop(1);
    return bytes;
}

QByteArray ThermalPrinterCodec::encodeRawText(const QString &text)
{
    return toAscii(normalize(text));
}

} // namespace printing
