#pragma once

#include "printer_page_model.h"

#include <QVariantList>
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
    // {role, icon, title, subtitle, pageSubtitle}
    Q_PROPERTY(QVariantList printerTiles READ printerTiles NOTIFY changed)
    // {role, title, subtitle, pageTitle, pageSubtitle}
    Q_PROPERTY(QVariantList buzzerTiles READ buzzerTiles NOTIFY changed)
    // {role, title, subtitle, pageTitle, pageSubtitle}
    Q_PROPERTY(QVariantList layoutEntries READ layoutEntries CONSTANT)

public:
    using PrinterPageModel::PrinterPageModel;

    bool canManage() const;
    bool loading() const;
    QString errorText() const;
    QVariantList printerTiles() const;
    QVariantList buzzerTiles() const;
    QVariantList layoutEntries() const;

protected:
    void watchProviders() override;
};

} // namespace printing
