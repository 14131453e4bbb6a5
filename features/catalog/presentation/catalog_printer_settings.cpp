#include "catalog_printer_settings.h"

namespace catalog {

QList<PrinterRole> availablePrinterRoles(const PrinterSettings *settings)
{
    QList<PrinterRole> roles;
    if (!settings)
        return roles;
    for (const auto role : PrinterRole::values) {
        if (settings->configFor(role).isConfigured())
            roles.append(role);
    }
    return roles;
}

QString defaultPrinterLabel(PrinterRole role)
{
    return role.label();
}

QMap<QString, QString> printerLabels(const PrinterSettings *settings)
{
    QMap<QString, QString> labels;
    for (const auto role : PrinterRole::values) {
        const PrinterRole typed(role);
        QString label = defaultPrinterLabel(typed);
        if (settings) {
            const QString name = settings->configFor(typed).name.trimmed();
            if (!name.isEmpty())
                label = name;
        }
        labels.insert(typed.storageValue(), label);
    }
    return labels;
}

} // namespace catalog
