#pragma once

#include "core/widgets/kit/map_rows_model.h"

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
    // {title, subtitle}, one per device, in order, keyed by address.
    Q_PROPERTY(kit::MapRowsModel *entries READ entries CONSTANT)

public:
    using QObject::QObject;

    QVariantList devices() const { return m_devices; }
    void setDevices(const QVariantList &devices);
    QString countText() const;
    kit::MapRowsModel *entries() { return &m_entries; }

signals:
    void changed();

private:
    QVariantList m_devices;
    kit::MapRowsModel m_entries{{"title", "subtitle"}};
};

} // namespace printing
