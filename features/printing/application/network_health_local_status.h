/*
 * Holds what a device shows about itself, with defaults that can be displayed before any heartbeat
 * has filled it in.
 */
#pragma once

#include "features/catalog/domain/printer_role.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace printing {

using catalog::PrinterRole;

// This device's own presence, as the version page shows it.
struct NetworkHealthLocalStatus {
    QString deviceId;
    QString deviceLabel = QStringLiteral("Appareil");
    QString userName;
    QString userJobTitle;
    QString appVersionName = QStringLiteral("1.0.6");
    int appBuildNumber = 12;
    QList<PrinterRole> hostedPrinterRoles;
    QList<PrinterRole> lanPrinterRoles;
    bool hasEmbeddedPrinter = false;
    std::optional<QString> embeddedModel;
    // Taken from the device's clock once a heartbeat is written; a failed one leaves the earlier
    // time.
    std::optional<QDateTime> updatedAt;
    // Set by a failed heartbeat or a refused device read, cleared by the next successful
    // heartbeat.
    std::optional<QString> errorMessage;

    // "2.1.0+15", "2.1.0", "build 15" or "Version inconnue".
    QString appVersionLabel() const;

    friend bool operator==(const NetworkHealthLocalStatus &, const NetworkHealthLocalStatus &) = default;
};

} // namespace printing
