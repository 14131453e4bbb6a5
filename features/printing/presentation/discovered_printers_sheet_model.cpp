/*
 * Turns a list of found devices into sheet rows and a count line, both refreshed together when the
 * list is set.
 */
#include "discovered_printers_sheet_model.h"

#include <QVariantMap>

namespace printing {

namespace {

// Rows keep the order of the devices, which matters because PrinterDiscovery::choose() takes a
// position in that order. The address, ip and port joined by a colon, is both the id and the
// title; a missing port reads as 0.
QVariantList entriesOf(const QVariantList &devices)
{
    QVariantList list;
    for (const QVariant &device : devices) {
        const QVariantMap fields = device.toMap();
        const QString address = fields.value(QStringLiteral("ip")).toString() + QLatin1Char(':') +
                                QString::number(fields.value(QStringLiteral("port")).toInt());
        list.append(QVariantMap{
            {QStringLiteral("id"), address},
            {QStringLiteral("title"), address},
            {QStringLiteral("subtitle"),
             QStringLiteral("Réseau ") + fields.value(QStringLiteral("prefix")).toString() + QStringLiteral(".x")},
        });
    }
    return list;
}

} // namespace

void DiscoveredPrintersSheetModel::setDevices(const QVariantList &devices)
{
    m_devices = devices;
    m_entries.setRows(entriesOf(devices));
    emit changed();
}

QString DiscoveredPrintersSheetModel::countText() const
{
    return QString::number(m_devices.size()) +
           QStringLiteral(" périphérique(s) trouvé(s). Choisissez une imprimante pour remplir automatiquement IP et port.");
}

} // namespace printing
