/*
 * Translates the connection type to its stored key and label and back; the match is exact, so
 * "Embedded" reads as lan.
 */
#include "printer_connection_type.h"

namespace printing {

QString PrinterConnectionType::storageKey() const
{
    return m_value == embedded ? QStringLiteral("embedded") : QStringLiteral("lan");
}

QString PrinterConnectionType::label() const
{
    return m_value == embedded ? QStringLiteral("Imprimante integree") : QStringLiteral("Reseau local");
}

PrinterConnectionType PrinterConnectionType::fromStorageKey(const std::optional<QString> &text)
{
    return text && *text == u"embedded" ? embedded : lan;
}

} // namespace printing
