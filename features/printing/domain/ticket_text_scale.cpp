/*
 * Converts a text size to and from its stored name. Reading also accepts short forms, so "xl" is
 * written back as "xlarge".
 */
#include "ticket_text_scale.h"

namespace printing {

QString TicketTextScale::storageKey() const
{
    switch (m_value) {
    case xsmall: return QStringLiteral("xsmall");
    case small: return QStringLiteral("small");
    case normal: return QStringLiteral("normal");
    case large: return QStringLiteral("large");
    case xlarge: return QStringLiteral("xlarge");
    }
    return {};
}

TicketTextScale TicketTextScale::fromStorageKey(const QString &text)
{
    if (text == u"xsmall" || text == u"xs")
        return xsmall;
    if (text == u"small" || text == u"s")
        return small;
    if (text == u"large" || text == u"l")
        return large;
    if (text == u"xlarge" || text == u"xl")
        return xlarge;
    // Covers "normal" itself and any unknown or empty text; matching is case-sensitive, so "Large"
    // ends here too.
    return normal;
}

} // namespace printing
