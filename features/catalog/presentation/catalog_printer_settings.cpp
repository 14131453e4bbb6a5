#include "catalog_printer_settings.h"

namespace catalog {

const PrinterConfig &PrinterSettings::forRole(PrinterRole role) const
{
    switch (role) {
    case PrinterRole::caisse: return caisse;
    case PrinterRole::bar: return bar;
    case PrinterRole::cuisine: return cuisine;
    }
    return caisse;
}

const state::StreamProvider<PrinterSettings> printerSettingsStreamProvider(
    QStringLiteral("printerSettingsStreamProvider"),
    [](state::Ref &) { return state::Stream<PrinterSettings>([](auto) { return docdb::ListenerRegistration(); }); });

QList<PrinterRole> availablePrinterRoles(const PrinterSettings *settings)
{
    QList<PrinterRole> roles;
    if (!settings)
        return roles;
    for (const auto role : PrinterRole::values) {
        const auto &config = settings->forRole(role);
        if (config.enabled && config.hasConnectionDetails())
            roles.append(role);
    }
    return roles;
}

QString defaultPrinterLabel(PrinterRole role)
{
    switch (role) {
    case PrinterRole::caisse: return QStringLiteral("Imprimante Caisse");
    case PrinterRole::bar: return QStringLiteral("Imprimante Bar");
    case PrinterRole::cuisine: return QStringLiteral("Imprimante Cuisine");
    }
    return {};
}

QMap<QString, QString> printerLabels(const PrinterSettings *settings)
{
    QMap<QString, QString> labels;
    for (const auto role : PrinterRole::values) {
        const PrinterRole typed(role);
        QString label = defaultPrinterLabel(typed);
        if (settings) {
            const QString name = settings->forRole(typed).name.trimmed();
            if (!name.isEmpty())
                label = name;
        }
        labels.insert(typed.storageValue(), label);
    }
    return labels;
}

} // namespace catalog
