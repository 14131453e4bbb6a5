#pragma once

#include "features/catalog/domain/printer_role.h"

#include "platform/state/provider.h"

#include <QList>
#include <QMap>
#include <QString>

namespace catalog {

// The part of a role's printer configuration that the catalog pages read.
struct PrinterConfig {
    QString name{};
    bool enabled = false;
    bool usesEmbeddedHost = false;
    QString ipAddress{};
    int port = 0;

    bool hasConnectionDetails() const { return usesEmbeddedHost || (!ipAddress.trimmed().isEmpty() && port > 0); }

    friend bool operator==(const PrinterConfig &, const PrinterConfig &) = default;
};

// One printer configuration per role.
struct PrinterSettings {
    PrinterConfig caisse;
    PrinterConfig bar;
    PrinterConfig cuisine;

    const PrinterConfig &forRole(PrinterRole role) const;

    friend bool operator==(const PrinterSettings &, const PrinterSettings &) = default;
};

// Restaurant printers as the printing layer publishes them. Until that layer
// overrides it, the stream yields nothing: no role is on offer and the labels
// stay the defaults.
extern const state::StreamProvider<PrinterSettings> printerSettingsStreamProvider;

// Roles whose printer is enabled and reachable, in the order caisse, bar, cuisine;
// empty without settings.
QList<PrinterRole> availablePrinterRoles(const PrinterSettings *settings);
// Role key to label: the trimmed printer name when there is one, whether
// enabled or not, else "Imprimante Caisse", "Imprimante Bar", "Imprimante Cuisine".
QMap<QString, QString> printerLabels(const PrinterSettings *settings);
// The fixed label of a role, as the forms show it.
QString defaultPrinterLabel(PrinterRole role);

} // namespace catalog
