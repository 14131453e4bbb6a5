#pragma once

#include "printer_page_model.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QtQml/qqmlregistration.h>

namespace printing {

// The devices and printers page: one access check for every printer page behind
// it, then the live summaries of the three roles and their buzzers.
class DevicesAndPrintersPageModel : public PrinterPageModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManage READ canManage NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // Rows by role: {role, icon, title, subtitle, pageSubtitle}
    Q_PROPERTY(kit::MapRowsModel *printerTiles READ printerTiles CONSTANT)
    // Rows by role: {role, title, subtitle, pageTitle, pageSubtitle}
    Q_PROPERTY(kit::MapRowsModel *buzzerTiles READ buzzerTiles CONSTANT)
    // Rows by role: {role, title, subtitle, pageTitle, pageSubtitle}
    Q_PROPERTY(kit::MapRowsModel *layoutEntries READ layoutEntries CONSTANT)

public:
    explicit DevicesAndPrintersPageModel(QObject *parent = nullptr);

    bool canManage() const;
    bool loading() const;
    QString errorText() const;
    kit::MapRowsModel *printerTiles() { return &m_printerTiles; }
    kit::MapRowsModel *buzzerTiles() { return &m_buzzerTiles; }
    kit::MapRowsModel *layoutEntries() { return &m_layoutEntries; }

protected:
    void watchProviders() override;
    void providersChanged() override;

private:
    kit::MapRowsModel m_printerTiles;
    kit::MapRowsModel m_buzzerTiles;
    kit::MapRowsModel m_layoutEntries;
};

} // namespace printing
