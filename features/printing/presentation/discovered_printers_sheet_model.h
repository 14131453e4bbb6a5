#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace printing {

// The texts of the discovered-printers sheet, from the list of {ip, port, prefix}.
class DiscoveredPrintersSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList devices READ devices WRITE setDevices NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // {title, subtitle}, one per device, in order.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    using QObject::QObject;

    QVariantList devices() const { return m_devices; }
    void setDevices(const QVariantList &devices);
    QString countText() const;
    QVariantList entries() const;

signals:
    void changed();

private:
    QVariantList m_devices;
};

} // namespace printing
