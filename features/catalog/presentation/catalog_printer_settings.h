#pragma once

#include "features/catalog/application/catalog_printers.h"
#include "features/catalog/domain/printer_role.h"

#include <QList>
#include <QMap>
#include <QString>

namespace catalog {

// Roles whose printer is enabled and reachable, in the order caisse, bar, cuisine;
// empty without printers.
QList<PrinterRole> availablePrinterRoles(const QList<CatalogPrinter> *printers);
// Role key to label: the trimmed printer name when there is one, whether
// enabled or not, else "Imprimante Caisse", "Imprimante Bar", "Imprimante Cuisine".
QMap<QString, QString> printerLabels(const QList<CatalogPrinter> *printers);
// The fixed label of a role, as the forms show it.
QString defaultPrinterLabel(PrinterRole role);

} // namespace catalog
