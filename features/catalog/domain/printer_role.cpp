/*
 * Gives a printer role its stored text, its French label and its ticket title, and finds a role
 * from the stored text. Only storageValue takes part in that lookup, so the wording of labels and
 * titles does not affect stored data.
 */
#include "printer_role.h"

namespace catalog {

QString PrinterRole::storageValue() const
{
    switch (m_value) {
    case caisse: return QStringLiteral("caisse");
    case bar: return QStringLiteral("bar");
    case cuisine: return QStringLiteral("cuisine");
    }
    return {};
}

QString PrinterRole::label() const
{
    switch (m_value) {
    case caisse: return QStringLiteral("Imprimante Caisse");
    case bar: return QStringLiteral("Imprimante Bar");
    case cuisine: return QStringLiteral("Imprimante Cuisine");
    }
    return {};
}

QString PrinterRole::ticketTitle() const
{
    switch (m_value) {
    case caisse: return QStringLiteral("Ticket Caisse");
    case bar: return QStringLiteral("Ticket Bar");
    case cuisine: return QStringLiteral("Ticket Cuisine");
    }
    return {};
}

std::optional<PrinterRole> PrinterRole::fromStorageValue(const QString &text)
{
    for (const auto value : values) {
        if (PrinterRole(value).storageValue() == text)
            return PrinterRole(value);
    }
    // Unlike CatalogPriceMode, unknown text is not replaced by a default: "Bar" with a capital
    // gives nullopt, and the caller decides what to do.
    return std::nullopt;
}

} // namespace catalog
