/*
 * Derives two role-based views from a list of printers: the roles that can print and a display
 * label per role. Both walk the role list rather than the printers, so a printer with an unlisted
 * role is ignored.
 */
#include "catalog_printer_settings.h"

#include <algorithm>

namespace catalog {

namespace {

// The pointer returned points into the caller's list and lasts only as long as that list stays
// unchanged. When two printers share a role, the first one wins.
const CatalogPrinter *printerFor(const QList<CatalogPrinter> *printers, PrinterRole role)
{
    if (!printers)
        return nullptr;
    const auto found = std::find_if(printers->cbegin(), printers->cend(),
                                    [role](const CatalogPrinter &printer) { return printer.role == role; });
    return found == printers->cend() ? nullptr : &*found;
}

} // namespace

QList<PrinterRole> availablePrinterRoles(const QList<CatalogPrinter> *printers)
{
    QList<PrinterRole> roles;
    for (const auto role : PrinterRole::values) {
        const CatalogPrinter *printer = printerFor(printers, role);
        if (printer && printer->canPrint)
            roles.append(role);
    }
    return roles;
}

QString defaultPrinterLabel(PrinterRole role)
{
    return role.label();
}

QMap<QString, QString> printerLabels(const QList<CatalogPrinter> *printers)
{
    QMap<QString, QString> labels;
    for (const auto role : PrinterRole::values) {
        const PrinterRole typed(role);
        QString label = defaultPrinterLabel(typed);
        if (const CatalogPrinter *printer = printerFor(printers, typed)) {
            const QString name = printer->name.trimmed();
            // A name made only of spaces trims to nothing and leaves the default label in place.
            if (!name.isEmpty())
                label = name;
        }
        labels.insert(typed.storageValue(), label);
    }
    return labels;
}

} // namespace catalog
