#include "printer_role_settings_page_model.h"

#include "printer_page_text.h"

#include "features/printing/application/printer_settings_controller.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "platform/state/error_text.h"

#include <QVariantMap>

#include <cmath>

namespace printing {

namespace {

QString trimmedText(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

void PrinterRoleSettingsPageModel::setRole(const QString &role)
{
    m_role = roleFromText(role);
    emit changed();
}

void PrinterRoleSettingsPageModel::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

bool PrinterRoleSettingsPageModel::loading() const
{
    return settingsLoading();
}

QString PrinterRoleSettingsPageModel::errorText() const
{
    const QString error = settingsError();
    return error.isEmpty() ? QString() : QStringLiteral("Erreur de chargement : ") + error;
}

void PrinterRoleSettingsPageModel::providersChanged()
{
    loadInitialValues();
    emit changed();
}

PrinterConfig PrinterRoleSettingsPageModel::storedConfig() const
{
    const auto current = settings();
    return current ? current->configFor(m_role) : PrinterConfig{};
}

void PrinterRoleSettingsPageModel::loadInitialValues()
{
    const auto current = settings();
    if (m_loaded || !current)
        return;
    m_loaded = true;
    const PrinterConfig &config = current->configFor(m_role);
    m_name = config.name;
    m_ip = config.ip;
    m_portText = QString::number(config.port);
    m_connectionType = config.connectionType;
    m_paperWidth = config.paperWidth;
    m_buzzer = config.buzzer;
    m_detectedModel = config.detectedModel;
    m_detectedSerial = config.detectedSerial;
    m_detectedVersion = config.detectedVersion;
    m_hostDeviceId = config.hostDeviceId;
    m_hostDeviceName = config.hostDeviceName;
}

void PrinterRoleSettingsPageModel::setName(const QString &name)
{
    m_name = name;
    emit changed();
}

void PrinterRoleSettingsPageModel::setIp(const QString &ip)
{
    m_ip = ip;
    emit changed();
}

void PrinterRoleSettingsPageModel::setPortText(const QString &portText)
{
    m_portText = portText;
    emit changed();
}

void PrinterRoleSettingsPageModel::setEmbedded(bool embedded)
{
    m_connectionType = embedded ? PrinterConnectionType::embedded : PrinterConnectionType::lan;
    emit changed();
}

void PrinterRoleSettingsPageModel::setPaperWidthIndex(int index)
{
    m_paperWidth = index == 0 ? PrinterPaperWidth::mm58 : PrinterPaperWidth::mm80;
    emit changed();
}

void PrinterRoleSettingsPageModel::setBuzzerEnabled(bool enabled)
{
    m_buzzer = m_buzzer.copyWith({.enabled = enabled});
    emit changed();
}

void PrinterRoleSettingsPageModel::setBuzzerRepeatCount(int count)
{
    m_buzzer = m_buzzer.copyWith({.repeatCount = count});
    emit changed();
}

void PrinterRoleSettingsPageModel::setBuzzerPinIndex(int index)
{
    if (index < 0 || index >= int(PrinterBuzzerPinMode::values.size()))
        return;
    m_buzzer = m_buzzer.copyWith({.pinMode = PrinterBuzzerPinMode(PrinterBuzzerPinMode::values[index])});
    emit changed();
}

void PrinterRoleSettingsPageModel::setPulseDuration(double milliseconds)
{
    m_buzzer = m_buzzer.copyWith({.pulseDurationMs = qint64(std::llround(milliseconds))});
    emit changed();
}

void PrinterRoleSettingsPageModel::setPauseBetweenPulses(double milliseconds)
{
    m_buzzer = m_buzzer.copyWith({.pauseBetweenPulsesMs = qint64(std::llround(milliseconds))});
    emit changed();
}

QStringList PrinterRoleSettingsPageModel::repeatLabels() const
{
    QStringList labels;
    for (int count = 1; count <= 5; ++count)
        labels.append(QString::number(count) + QStringLiteral(" impulsion(s)"));
    return labels;
}

QStringList PrinterRoleSettingsPageModel::pinLabels() const
{
    QStringList labels;
    for (const auto mode : PrinterBuzzerPinMode::values)
        labels.append(PrinterBuzzerPinMode(mode).label());
    return labels;
}

QString PrinterRoleSettingsPageModel::buzzerSummary() const
{
    return printing::buzzerSummary(m_buzzer);
}

QString PrinterRoleSettingsPageModel::embeddedDetectionSubtitle() const
{
    const QString model = trimmedText(m_detectedModel);
    if (!model.isEmpty())
        return QStringLiteral("Dernier modele detecte : ") + model;
    return QStringLiteral("Detecte les terminaux Android avec imprimante embarquee.");
}

QString PrinterRoleSettingsPageModel::embeddedDescription() const
{
    const QString model = trimmedText(m_detectedModel);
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
    add(QStringLiteral("Serie : "), trimmedText(m_detectedSerial));
    add(QStringLiteral("Version : "), trimmedText(m_detectedVersion));
    add(QStringLiteral("Terminal hote : "), trimmedText(storedConfig().hostDeviceName));
    parts.append(QStringLiteral("Largeur : ") + m_paperWidth.label());
    add(QStringLiteral("Info service : "), trimmedText(m_serviceInfo));
    return parts.join(QStringLiteral(" - "));
}

QString PrinterRoleSettingsPageModel::currentConfigurationText() const
{
    const PrinterConfig stored = storedConfig();
    if (!stored.hasConnectionDetails() || !settings())
        return {};
    if (stored.enabled)
        return currentConfigurationLabel(stored);
    return QStringLiteral("Cette imprimante est desactivee. Les tickets ne seront pas envoyes vers ce role.");
}

bool PrinterRoleSettingsPageModel::canDisable() const
{
    const PrinterConfig stored = storedConfig();
    return settings() && (stored.enabled || stored.hasConnectionDetails());
}

QVariantList PrinterRoleSettingsPageModel::discoveredPrinters() const
{
    QVariantList list;
    for (const DiscoveredPrinterDevice &device : m_discovered) {
        list.append(QVariantMap{{QStringLiteral("ip"), device.ip},
                                {QStringLiteral("port"), device.port},
                                {QStringLiteral("prefix"), device.prefix}});
    }
    return list;
}

std::optional<int> PrinterRoleSettingsPageModel::parsedPort() const
{
    bool ok = false;
    const int port = m_portText.trimmed().toInt(&ok);
    return ok ? std::optional<int>(port) : std::nullopt;
}

PrinterConfig PrinterRoleSettingsPageModel::draftConfig() const
{
    PrinterConfig draft;
    draft.name = m_name.trimmed();
    draft.ip = m_ip.trimmed();
    draft.port = parsedPort().value_or(9100);
    draft.connectionType = m_connectionType;
    draft.paperWidth = m_paperWidth;
    draft.buzzer = m_buzzer;
    draft.detectedModel = m_detectedModel;
    draft.detectedSerial = m_detectedSerial;
    draft.detectedVersion = m_detectedVersion;
    draft.hostDeviceId = m_hostDeviceId;
    draft.hostDeviceName = m_hostDeviceName;
    draft.enabled = true;
    if (container())
        draft.updatedAt = container()->read(core::clockProvider)->now();
    return draft;
}

bool PrinterRoleSettingsPageModel::validated(const QString &missingIp, const QString &invalidPort, const QString &ip,
                                             std::optional<int> port) const
{
    if (embedded())
        return true;
    const auto check = PrinterSettingsController::validateIpAndPort(missingIp, invalidPort, ip, port);
    if (!check.isSuccess)
        showMessage(check.message);
    return check.isSuccess;
}

void PrinterRoleSettingsPageModel::save()
{
    if (!container() || m_saving)
        return;
    const QString ip = m_ip.trimmed();
    const std::optional<int> port = parsedPort();
    if (!validated(QStringLiteral("Veuillez saisir une adresse IP."), QStringLiteral("Veuillez saisir un port valide."),
                   ip, port))
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    runAction(m_saving, controller->savePrinter({.role = m_role,
                                                 .roleLabel = m_title,
                                                 .connectionType = m_connectionType,
                                                 .name = m_name.trimmed(),
                                                 .ip = embedded() ? QString() : ip,
                                                 .port = embedded() ? 9100 : port.value_or(9100),
                                                 .paperWidth = m_paperWidth,
                                                 .buzzer = m_buzzer,
                                                 .detectedModel = m_detectedModel,
                                                 .detectedSerial = m_detectedSerial,
                                                 .detectedVersion = m_detectedVersion}));
}

void PrinterRoleSettingsPageModel::testConnection()
{
    if (!container() || m_testing)
        return;
    const QString ip = m_ip.trimmed();
    const std::optional<int> port = parsedPort();
    if (!validated(QStringLiteral("Veuillez saisir une adresse IP avant le test."),
                   QStringLiteral("Veuillez saisir un port valide avant le test."), ip, port))
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    runAction(m_testing, controller->testPrinter(m_connectionType, ip, port.value_or(9100)));
}

void PrinterRoleSettingsPageModel::printTest()
{
    if (!container() || m_printingTest)
        return;
    const PrinterConfig draft = draftConfig();
    if (!validated(QStringLiteral("Veuillez saisir une adresse IP avant l'impression test."),
                   QStringLiteral("Veuillez saisir un port valide avant l'impression test."), draft.ip, draft.port))
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    runAction(m_printingTest, controller->printTestTicket(draft, m_name.trimmed(), m_title, m_role));
}

void PrinterRoleSettingsPageModel::testBuzzer()
{
    if (!container() || m_testingBuzzer)
        return;
    if (!m_buzzer.enabled) {
        showMessage(QStringLiteral("Activez d'abord le buzzer RJ11 dans cette configuration."));
        return;
    }
    const PrinterConfig draft = draftConfig();
    if (!validated(QStringLiteral("Veuillez saisir une adresse IP avant le test buzzer."),
                   QStringLiteral("Veuillez saisir un port valide avant le test buzzer."), draft.ip, draft.port))
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    runAction(m_testingBuzzer, controller->testAttachedBuzzer(draft, m_role));
}

void PrinterRoleSettingsPageModel::disable()
{
    if (!container() || m_disabling)
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    runAction(m_disabling, controller->disablePrinter(storedConfig(), m_role));
}

void PrinterRoleSettingsPageModel::scanLan()
{
    if (!container() || m_scanning || embedded())
        return;
    runScan();
}

QCoro::Task<void> PrinterRoleSettingsPageModel::runScan()
{
    const QPointer<PrinterRoleSettingsPageModel> self(this);
    m_scanning = true;
    emit changed();
    auto controller = container()->read(printerSettingsControllerProvider);
    std::exception_ptr failure;
    QList<DiscoveredPrinterDevice> found;
    try {
        auto scanning = controller->discoverLanPrinters();
        found = co_await scanning;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_scanning = false;
        showMessage(QStringLiteral("Erreur de scan LAN : ") + state::errorText(failure));
    } else if (found.isEmpty()) {
        m_scanning = false;
        showMessage(QStringLiteral("Aucune imprimante LAN detectee sur le reseau local."));
    } else {
        // The flag stays set while the sheet is open.
        m_discovered = found;
        emit discoveredPrintersReady();
    }
    emit changed();
}

void PrinterRoleSettingsPageModel::chooseDiscoveredPrinter(int index)
{
    if (!m_scanning)
        return;
    m_scanning = false;
    const QList<DiscoveredPrinterDevice> found = std::exchange(m_discovered, {});
    if (index >= 0 && index < found.size()) {
        const DiscoveredPrinterDevice &device = found.at(index);
        m_connectionType = PrinterConnectionType::lan;
        m_ip = device.ip;
        m_portText = QString::number(device.port);
        m_detectedModel.reset();
        if (m_name.trimmed().isEmpty())
            m_name = device.suggestedName();
        showMessage(QStringLiteral("Imprimante detectee : %1:%2").arg(device.ip).arg(device.port));
    }
    emit changed();
}

void PrinterRoleSettingsPageModel::detectEmbedded()
{
    if (!container() || m_detecting)
        return;
    runDetection();
}

QCoro::Task<void> PrinterRoleSettingsPageModel::runDetection()
{
    const QPointer<PrinterRoleSettingsPageModel> self(this);
    m_detecting = true;
    emit changed();
    auto controller = container()->read(printerSettingsControllerProvider);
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
        showMessage(QStringLiteral("Erreur de detection de l'imprimante integree : ") + state::errorText(failure));
    } else if (!device) {
        showMessage(QStringLiteral("Aucune imprimante integree detectee sur cet appareil."));
    } else {
        const QString model = trimmedText(device->model);
        m_connectionType = PrinterConnectionType::embedded;
        m_paperWidth = device->paperWidth;
        m_detectedModel = !model.isEmpty() ? std::optional<QString>(model) : device->modelName;
        m_detectedSerial = device->serial;
        m_detectedVersion = device->version;
        m_serviceInfo = device->serviceInfo;
        const QString typedName = m_name.trimmed();
        m_hostDeviceName = !typedName.isEmpty() ? typedName : (!model.isEmpty() ? model : device->displayName);
        if (typedName.isEmpty())
            m_name = !model.isEmpty() ? model : device->displayName;
        const QString shown = device->model ? *device->model : device->modelName.value_or(device->displayName);
        showMessage(QStringLiteral("Imprimante integree detectee : %1 (%2).").arg(shown, m_paperWidth.label()));
    }
    emit changed();
}

} // namespace printing
