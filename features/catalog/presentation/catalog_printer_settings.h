#pragma once

#include "features/catalog/domain/printer_role.h"
#include "features/printing/application/printer_settings_providers.h"
#include "features/printing/domain/printer_settings.h"

#include <QList>
#include <QMap>
#include <QString>

namespace catalog {

// The restaurant's printers, as the printing layer keeps them.
using printing::PrinterSettings;
using printing::printerSettingsStreamProvider;

// Roles whose printer is enabled and reachable, in the order caisse, bar, cuisine;
// empty without settings.
QList<PrinterRole> availablePrinterRoles(const PrinterSettings *settings);
// Role key to label: the trimmed printer name when there is one, whether
// enabled or not, else "Imprimante Caisse", "Imprimante Bar", "Imprimante Cuisine".
QMap<QString, QString> printerLabels(const PrinterSettings *settings);
// The fixed label of a role, as the forms show it.
QString defaultPrinterLabel(PrinterRole role);

} // namespace catalog
