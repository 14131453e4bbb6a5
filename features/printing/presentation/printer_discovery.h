#pragma once

#include "printer_role_form.h"

#include "features/printing/application/discovered_printer_device.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace state {
class ProviderContainer;
}

namespace printing {

// Finding the printer: a scan of the local network, whose choice fills the address, or the
// detection of the terminal's embedded printer, which fills its model and paper.
class PrinterDiscovery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read it from PrinterRoleSettingsPageModel.discovery")
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool detecting READ detecting NOTIFY changed)
    // {ip, port, prefix} of each printer of the last scan, while the sheet is open.
    Q_PROPERTY(QVariantList printers READ printers NOTIFY changed)
    Q_PROPERTY(QString embeddedSubtitle READ embeddedSubtitle NOTIFY changed)
    Q_PROPERTY(QString embeddedDescription READ embeddedDescription NOTIFY changed)

public:
    struct Hooks {
        // Null until the page has its scope.
        std::function<state::ProviderContainer *()> container;
        std::function<void(const QString &)> showMessage;
        // A value of the form changed.
        std::function<void()> edited;
        std::function<PrinterConfig()> stored;
    };

    PrinterDiscovery(PrinterRoleFields &fields, Hooks hooks, QObject *parent);

    bool scanning() const { return m_scanning; }
    bool detecting() const { return m_detecting; }
    QVariantList printers() const;
    QString embeddedSubtitle() const;
    QString embeddedDescription() const;

    Q_INVOKABLE void scanLan();
    // The sheet's answer: a printer of the scan, or none (-1).
    Q_INVOKABLE void choose(int index);
    Q_INVOKABLE void detectEmbedded();

signals:
    void changed();
    // The scan found printers: the page opens the sheet.
    void printersReady();

private:
    QCoro::Task<void> runScan();
    QCoro::Task<void> runDetection();

    PrinterRoleFields &m_fields;
    Hooks m_hooks;
    bool m_scanning = false;
    bool m_detecting = false;
    QList<DiscoveredPrinterDevice> m_discovered;
};

} // namespace printing
