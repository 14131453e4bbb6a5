#include "discovered_printers_sheet_model.h"

#include <QVariantMap>

namespace printing {

void DiscoveredPrintersSheetModel::setDevices(const QVariantList &devices)
{
    m_devices = devices;
    emit changed();
}

QString DiscoveredPrintersSheetModel::countText() const
{
    return QString::number(m_devices.size()) +
           QStringLiteral(" périphérique(s) trouvé(s). Choisissez une imprimante pour remplir automatiquement IP et port.");
}

QVariantList DiscoveredPrintersSheetModel::entries() const
{
    QVariantList list;
    for (const QVariant &device : m_devices) {
        const QVariantMap fields = device.toMap();
        list.append(QVariantMap{
            {QStringLiteral("title"), fields.value(QStringLiteral("ip")).toString() + QLatin1Char(':') +
                                          QString::number(fields.value(QStringLiteral("port")).toInt())},
            {QStringLiteral("subtitle"),
             QStringLiteral("Réseau ") + fields.value(QStringLiteral("prefix")).toString() + QStringLiteral(".x")},
        });
    }
    return list;
}

} // namespace printing
