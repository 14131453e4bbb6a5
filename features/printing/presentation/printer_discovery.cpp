/*
 * Runs the two ways of finding a printer and writes the outcome into the role form's fields, which
 * it shares by reference with its owner. Each public entry point checks its guards and starts a
 * coroutine that raises a busy flag, awaits the settings controller and reports through the hooks.
 * A scan that finds printers goes through one more step: it publishes the list with
 * printersReady() and waits for choose(). A detection fills the fields directly.
 */
#include "printer_discovery.h"

#include "features/printing/application/printer_settings_controller.h"

#include "platform/state/error_text.h"
#include "platform/state/provider_container.h"

#include <QPointer>
#include <QVariantMap>

namespace printing {

namespace {

// An absent text and a blank one both come out empty, so callers need a single isEmpty() test.
QString trimmedText(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

// The fields are held by reference, so they must outlive this object. The hooks are called without
// a null check, so all four have to be set.
PrinterDiscovery::PrinterDiscovery(PrinterRoleFields &fields, Hooks hooks, QObject *parent)
    : QObject(parent), m_fields(fields), m_hooks(std::move(hooks))
{
}

QVariantList PrinterDiscovery::printers() const
{
    QVariantList list;
    for (const DiscoveredPrinterDevice &device : m_discovered) {
        list.append(QVariantMap{{QStringLiteral("ip"), device.ip},
                                {QStringLiteral("port"), device.port},
                                {QStringLiteral("prefix"), device.prefix}});
    }
    return list;
}

QString PrinterDiscovery::embeddedSubtitle() const
{
    const QString model = trimmedText(m_fields.detectedModel);
    if (!model.isEmpty())
        return QStringLiteral("Dernier modele detecte : ") + model;
    return QStringLiteral("Detecte les terminaux Android avec imprimante embarquee.");
}

// Without a detected model this is a general explanation. With one, the details are joined by
// dashes and blank ones are skipped; the paper width is added unconditionally. The host name comes
// from the stored configuration, the other details from the form being edited.
QString PrinterDiscovery::embeddedDescription() const
{
    const QString model = trimmedText(m_fields.detectedModel);
    if (model.isEmpty()) {
        return QStringLiteral(
            "Le mode integre detecte l'imprimante embarquee du terminal Android et applique la largeur papier aux "
            "tickets. Si l'impression directe n'est pas encore cablee pour ce terminal, la detection et la "
            "configuration restent memorisees.");
    }
    QStringList parts{QStringLiteral("Modele detecte : ") + model};
    const auto add = [&parts](const QString &prefix, const QString &value) {
        if (!value.isEmpty())
            parts.append(prefix + value);
    };
    add(QStringLiteral("Serie : "), trimmedText(m_fields.detectedSerial));
    add(QStringLiteral("Version : "), trimmedText(m_fields.detectedVersion));
    add(QStringLiteral("Terminal hote : "), trimmedText(m_hooks.stored().hostDeviceName));
    parts.append(QStringLiteral("Largeur : ") + m_fields.paperWidth.label());
    add(QStringLiteral("Info service : "), trimmedText(m_fields.serviceInfo));
    return parts.join(QStringLiteral(" - "));
}

// A second call during a scan, or while the sheet still waits for its answer, does nothing.
// runScan() relies on the container test made here.
void PrinterDiscovery::scanLan()
{
    if (!m_hooks.container() || m_scanning || m_fields.embedded())
        return;
    runScan();
}

QCoro::Task<void> PrinterDiscovery::runScan()
{
    // The page may be closed during the wait, which destroys this object while the coroutine is
    // still suspended.
    const QPointer<PrinterDiscovery> self(this);
    m_scanning = true;
    emit changed();
    auto controller = m_hooks.container()->read(printerSettingsControllerProvider);
    std::exception_ptr failure;
    QList<DiscoveredPrinterDevice> found;
    try {
        auto scanning = controller->discoverLanPrinters();
        found = co_await scanning;
    } catch (...) {
        failure = std::current_exception();
    }
    // The outcome is kept in locals until this test, because touching a member of a destroyed
    // object would be undefined behaviour. An exception is stored for the same reason and reported
    // only afterwards.
    if (!self)
        co_return;
    if (failure) {
        m_scanning = false;
        m_hooks.showMessage(QStringLiteral("Erreur de scan LAN : ") + state::errorText(failure));
    } else if (found.isEmpty()) {
        m_scanning = false;
        m_hooks.showMessage(QStringLiteral("Aucune imprimante LAN detectee sur le reseau local."));
    } else {
        // The flag stays set while the sheet is open.
        m_discovered = found;
        emit printersReady();
    }
    emit changed();
}

// Ends the scan that runScan() left open. Clearing the flag first makes a repeated answer a no-op.
void PrinterDiscovery::choose(int index)
{
    if (!m_scanning)
        return;
    m_scanning = false;
    // Takes the list out of the member, so printers() is empty from here on while the chosen
    // device can still be read. With 3 devices, indexes 0 to 2 fill the form; -1 or 3 only closes
    // the scan.
    const QList<DiscoveredPrinterDevice> found = std::exchange(m_discovered, {});
    if (index >= 0 && index < found.size()) {
        const DiscoveredPrinterDevice &device = found.at(index);
        m_fields.connectionType = PrinterConnectionType::lan;
        m_fields.ip = device.ip;
        m_fields.portText = QString::number(device.port);
        // Forgets the embedded model, which brings embeddedSubtitle() and embeddedDescription()
        // back to their general texts.
        m_fields.detectedModel.reset();
        if (m_fields.name.trimmed().isEmpty())
            m_fields.name = device.suggestedName();
        m_hooks.showMessage(QStringLiteral("Imprimante detectee : %1:%2").arg(device.ip).arg(device.port));
    }
    m_hooks.edited();
}

void PrinterDiscovery::detectEmbedded()
{
    if (!m_hooks.container() || m_detecting)
        return;
    runDetection();
}

// Follows the same pattern as runScan(), but the flag is cleared on each outcome because no choice
// has to be awaited. The hook edited() is called even when nothing was found.
QCoro::Task<void> PrinterDiscovery::runDetection()
{
    const QPointer<PrinterDiscovery> self(this);
    m_detecting = true;
    emit changed();
    auto controller = m_hooks.container()->read(printerSettingsControllerProvider);
    std::exception_ptr failure;
    std::optional<EmbeddedPrinterDevice> device;
    try {
        auto detecting = controller->discoverEmbeddedPrinter();
        device = co_await detecting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_detecting = false;
    if (failure) {
        m_hooks.showMessage(QStringLiteral("Erreur de detection de l'imprimante integree : ") +
                            state::errorText(failure));
    } else if (!device) {
        m_hooks.showMessage(QStringLiteral("Aucune imprimante integree detectee sur cet appareil."));
    } else {
        PrinterRoleFields &fields = m_fields;
        const QString model = trimmedText(device->model);
        fields.connectionType = PrinterConnectionType::embedded;
        fields.paperWidth = device->paperWidth;
        fields.detectedModel = !model.isEmpty() ? std::optional<QString>(model) : device->modelName;
        fields.detectedSerial = device->serial;
        fields.detectedVersion = device->version;
        fields.serviceInfo = device->serviceInfo;
        const QString typedName = fields.name.trimmed();
        // The typed name wins, then the trimmed model, then the display name. With a blank name
        // and the model " X1 ", both the host name and the name become "X1"; with the name
        // "Comptoir", the host name becomes "Comptoir" and the name is left as typed.
        fields.hostDeviceName = !typedName.isEmpty() ? typedName : (!model.isEmpty() ? model : device->displayName);
        if (typedName.isEmpty())
            fields.name = !model.isEmpty() ? model : device->displayName;
        const QString shown = device->model ? *device->model : device->modelName.value_or(device->displayName);
        m_hooks.showMessage(
            QStringLiteral("Imprimante integree detectee : %1 (%2).").arg(shown, fields.paperWidth.label()));
    }
    m_hooks.edited();
}

} // namespace printing
