/*
 * Routes tickets to a network printer or to the one built into a terminal, and keeps the settings
 * that tie an embedded printer to its host device. A LAN ticket goes straight to the network
 * service. An embedded one passes checkLocalHost, then rebindEmbeddedHostIfNeeded, then the
 * embedded service; on a device that is not the host it stops at the first step with
 * embedded_host_required. Raw bytes carry the buzzer pulse inside the stream, while a document has
 * the buzzer triggered by a separate call once it is printed.
 */
#include "printer_service.h"
#include "core/format/optional_text.h"

#include <algorithm>

namespace printing {

namespace {

using core::trimmedOrEmpty;

// The first value whose trimmed form is not empty, trimmed; else "".
QString firstNonEmpty(std::initializer_list<QString> values)
{
    for (const auto &value : values) {
        if (!value.trimmed().isEmpty())
            return value.trimmed();
    }
    return {};
}

// Blank detected values are stored as none, as the settings document reads them back.
std::optional<QString> nonBlank(const QString &text)
{
    // Tests for empty only: the texts passed in come from firstNonEmpty and are already trimmed.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool isEnabledEmbedded(const PrinterConfig &config)
{
    return config.connectionType == PrinterConnectionType::embedded && config.enabled;
}

// The model comes before the model name. The host check and the rebinding both go through here, so
// the value stored is the one compared later.
QString deviceModel(const EmbeddedPrinterDevice &device)
{
    return firstNonEmpty({device.model.value_or(QString()), device.modelName.value_or(QString())});
}

} // namespace

// Only the clock, the discovery and the test tickets have a default. The default ticket builder
// receives m_clock, and members are initialised in the order of their declaration, so m_clock must
// stay declared before m_testTickets.
PrinterService::PrinterService(std::shared_ptr<PrinterSettingsStore> settings,
                               std::shared_ptr<EmbeddedPrinterService> embedded,
                               std::shared_ptr<core::LocalDeviceIdStore> deviceIds,
                               std::shared_ptr<PrinterNetworkService> network, std::shared_ptr<const core::Clock> clock,
                               std::shared_ptr<PrinterDiscoveryService> discovery,
                               std::shared_ptr<PrinterTestTicketBuilder> testTickets)
    : m_settings(std::move(settings)),
      m_embedded(std::move(embedded)),
      m_deviceIds(std::move(deviceIds)),
      m_network(std::move(network)),
      m_clock(clock ? std::move(clock) : std::make_shared<core::SystemClock>()),
      m_discovery(discovery ? std::move(discovery) : std::make_shared<PrinterDiscoveryService>()),
      m_testTickets(testTickets ? std::move(testTickets) : std::make_shared<PrinterTestTicketBuilder>(m_clock))
{
}

// Builds one ESC p command of five bytes per pin and repetition: two for the command, one for the
// pin, then the on and off times. Both pins with a repeatCount of 2 give four commands, 20 bytes;
// a repeatCount of 0 or less gives an empty payload.
QByteArray PrinterService::buildBuzzerPulsePayload(const PrinterBuzzerSettings &buzzer)
{
    QList<char> pins;
    switch (buzzer.pinMode) {
    case PrinterBuzzerPinMode::pin2: pins = {0}; break;
    case PrinterBuzzerPinMode::pin5: pins = {1}; break;
    case PrinterBuzzerPinMode::both: pins = {0, 1}; break;
    }
    // The command counts in steps of 2 ms and holds each time in one byte: 100 ms becomes 50, 1 ms
    // is raised from 0 to 1, and 600 ms is held at 255, which is 510 ms. Values above 127 may turn
    // negative as char, but the byte sent is the same.
    const char t1 = char(std::clamp(buzzer.pulseDurationMs / 2, 1, 255));
    const char t2 = char(std::clamp(buzzer.pauseBetweenPulsesMs / 2, 1, 255));
    QByteArray pulse;
    for (int repeat = 0; repeat < buzzer.repeatCount; ++repeat) {
        for (const char pin : pins)
            pulse.append(char(27)).append(char(112)).append(pin).append(t1).append(t2);
    }
    return pulse;
}

QByteArray PrinterService::bytesWithBuzzerPulse(const QByteArray &bytes, const PrinterConfig &config)
{
    if (!config.buzzer.enabled)
        return bytes;
    QByteArray withPulse = bytes;
    // Looks for the first GS V, the paper cut, so that the pulse goes ahead of it; with no cut it
    // goes at the end. A cut at offset 480 and a 10-byte pulse leave the cut at 490.
    const qsizetype cut = bytes.indexOf(QByteArrayView("\x1D\x56", 2));
    const QByteArray pulse = buildBuzzerPulsePayload(config.buzzer);
    if (cut >= 0)
        withPulse.insert(cut, pulse);
    else
        withPulse.append(pulse);
    return withPulse;
}

// Settles the question from the stored host id alone, without asking the hardware. An empty stored
// id never matches, even against an empty device id.
bool PrinterService::hasLocalEmbeddedHostShortcut(const PrinterConfig &config, const QString &deviceId)
{
    const QString host = trimmedOrEmpty(config.hostDeviceId);
    return isEnabledEmbedded(config) && !host.isEmpty() && host == deviceId;
}

// Weighs the evidence from strongest to weakest: host id, serial, model. It needs a detected
// device, so a matching id alone is not enough here, unlike in the shortcut.
bool PrinterService::isLocalEmbeddedHost(const PrinterConfig &config, const std::optional<EmbeddedPrinterDevice> &device,
                                         const QString &deviceId)
{
    if (!device || !isEnabledEmbedded(config))
        return false;
    const QString host = trimmedOrEmpty(config.hostDeviceId);
    // With no host stored yet, any device that detects an embedded printer may take the role.
    if (host.isEmpty() || host == deviceId)
        return true;
    const QString storedSerial = trimmedOrEmpty(config.detectedSerial);
    const QString deviceSerial = trimmedOrEmpty(device->serial);
    // A stored host id that differs from this device's is not final: an equal serial still makes
    // it the host, and the rebinding then stores the new id.
    if (!storedSerial.isEmpty() && storedSerial == deviceSerial)
        return true;
    // The model decides only where no serial is stored.
    const QString storedModel = trimmedOrEmpty(config.detectedModel);
    const QString model = deviceModel(*device);
    // A stored serial that did not match ends it: stored S1 against a detected S2 is refused even
    // when both models are the same. Without a stored serial, equal models are accepted.
    if (!storedSerial.isEmpty() || storedModel.isEmpty() || model.isEmpty())
        return false;
    return storedModel == model;
}

// When the shortcut applies, hosts is true while device stays none, so callers must not take a
// device for granted.
QCoro::Task<PrinterService::HostCheck> PrinterService::checkLocalHost(PrinterConfig config)
{
    auto idTask = m_deviceIds->getOrCreateDeviceId();
    HostCheck check;
    check.deviceId = co_await idTask;
    if (hasLocalEmbeddedHostShortcut(config, check.deviceId)) {
        check.hosts = true;
        co_return check;
    }
    auto detection = m_embedded->detectCurrentDevicePrinter();
    check.device = co_await detection;
    check.hosts = isLocalEmbeddedHost(config, check.device, check.deviceId);
    co_return check;
}

QCoro::Task<bool> PrinterService::canPrintEmbeddedLocally(PrinterConfig config)
{
    // Tested first, so that a disabled or LAN printer costs neither a device id nor a detection.
    if (!isEnabledEmbedded(config))
        co_return false;
    auto checking = checkLocalHost(config);
    const auto check = co_await checking;
    co_return check.hosts;
}

// Gives the configuration back unchanged when it is not an enabled embedded one or this device is
// not its host; otherwise the bound one.
QCoro::Task<PrinterConfig> PrinterService::ensureEmbeddedHostBinding(PrinterConfig config, PrinterRole role)
{
    if (!isEnabledEmbedded(config))
        co_return config;
    auto checking = checkLocalHost(config);
    const auto check = co_await checking;
    if (!check.hosts)
        co_return config;
    auto rebinding = rebindEmbeddedHostIfNeeded(config, check.device, check.deviceId, role);
    co_return co_await rebinding;
}

// Call it only once checkLocalHost has said yes: it writes this device's id as the host without
// checking again. The device may be none, after the shortcut; the stored model, serial and version
// then stand.
QCoro::Task<PrinterConfig> PrinterService::rebindEmbeddedHostIfNeeded(PrinterConfig config,
                                                                      std::optional<EmbeddedPrinterDevice> device,
                                                                      QString deviceId, PrinterRole role)
{
    const QString hostId = trimmedOrEmpty(config.hostDeviceId);
    const QString hostName = trimmedOrEmpty(config.hostDeviceName);
    const QString detectedName = device ? deviceModel(*device) : QString();
    const QString detectedSerial = device ? device->serial.value_or(QString()) : QString();
    const QString detectedVersion = device ? device->version.value_or(QString()) : QString();

    // The reverse of the three values below: a stored host name wins over the detected one, so a
    // name already given is kept.
    const QString newHostName =
        !hostName.isEmpty() ? hostName : firstNonEmpty({detectedName, config.name, QStringLiteral("Terminal integre")});
    // What was detected now comes first, then what was stored. A stored model "A" with nothing
    // detected stays "A", and a detected "B" replaces it.
    const QString newModel = firstNonEmpty({detectedName, config.detectedModel.value_or(QString())});
    const QString newSerial = firstNonEmpty({detectedSerial, config.detectedSerial.value_or(QString())});
    const QString newVersion = firstNonEmpty({detectedVersion, config.detectedVersion.value_or(QString())});

    // Nothing is saved when all five values already agree, so printing again on the same host does
    // not write the settings each time.
    if (hostId == deviceId && hostName == newHostName && trimmedOrEmpty(config.detectedModel) == newModel &&
        trimmedOrEmpty(config.detectedSerial) == newSerial && trimmedOrEmpty(config.detectedVersion) == newVersion)
        co_return config;

    const auto bound = config.copyWith(m_clock->now(), {.enabled = std::nullopt,
                                                        .detectedModel = nonBlank(newModel),
                                                        .detectedSerial = nonBlank(newSerial),
                                                        .detectedVersion = nonBlank(newVersion),
                                                        .hostDeviceId = deviceId,
                                                        .hostDeviceName = newHostName});
    try {
        auto saving = m_settings->saveRoleConfig(bound, role);
        co_await saving;
    } catch (...) {
        // The binding is written again on the next print; the print goes on.
    }
    co_return bound;
}

// Both send methods return this before any rebinding or printing, so a device that is not the host
// changes neither settings nor paper.
PrinterConnectionTestResult PrinterService::embeddedHostRequiredResult(PrinterRole role)
{
    return {false,
            QStringLiteral("Impression ") + role.label().toLower() +
                QStringLiteral(" en attente du terminal hote via Firestore."),
            QStringLiteral("embedded_host_required"), 1};
}

QCoro::Task<void> PrinterService::triggerEmbeddedBuzzerIfEnabled(PrinterConfig config)
{
    // Embedded printers only: for a LAN printer the pulse travels inside the bytes sent.
    if (!config.buzzer.enabled || config.connectionType != PrinterConnectionType::embedded)
        co_return;
    try {
        auto buzzing = m_embedded->triggerBuzzer(config.buzzer, std::nullopt);
        co_await buzzing;
    } catch (...) {
        // The ticket is printed; a silent buzzer changes nothing.
    }
}

QCoro::Task<PrinterConnectionTestResult> PrinterService::sendRawBytes(QByteArray bytes, QString ip, int port,
                                                                      std::optional<QString> successMessage,
                                                                      int maxAttempts, bool answersStatusRequests)
{
    auto sending = m_network->sendRawBytes(bytes, ip, port, maxAttempts, answersStatusRequests);
    const auto sent = co_await sending;
    PrinterConnectionTestResult result{sent.success, sent.message, sent.code, sent.attempts};
    // Replaces the text of a success only; a failure keeps the message and code of the network
    // service, so its cause stays visible.
    if (sent.success && successMessage)
        result.message = *successMessage;
    co_return result;
}

QCoro::Task<PrinterConnectionTestResult> PrinterService::sendBytesToPrinter(QByteArray bytes, PrinterConfig config,
                                                                            PrinterRole role,
                                                                            std::optional<QString> successMessage)
{
    // Done before the routes part, so LAN and embedded printers receive the same bytes.
    const QByteArray withPulse = bytesWithBuzzerPulse(bytes, config);
    if (config.connectionType == PrinterConnectionType::lan) {
        // The queue does its own retrying: one queued attempt is one connection.
        auto sending = sendRawBytes(withPulse, config.ip, config.port, successMessage, 1, config.answersStatusRequests);
        co_return co_await sending;
    }
    auto checking = checkLocalHost(config);
    const auto check = co_await checking;
    // This also covers a disabled embedded printer, for which checkLocalHost cannot answer yes.
    if (!check.hosts)
        co_return embeddedHostRequiredResult(role);
    auto binding = rebindEmbeddedHostIfNeeded(config, check.device, check.deviceId, role);
    // Awaited so that the binding is settled before printing starts. The configuration it returns
    // is not needed, as the pulse is already in the bytes.
    co_await binding;
    auto printing = m_embedded->printRawBytes(withPulse, successMessage);
    co_return co_await printing;
}

QCoro::Task<PrinterConnectionTestResult> PrinterService::sendDocumentToPrinter(PrinterConfig config,
                                                                               PrintableTicketDocument document,
                                                                               PrinterRole role,
                                                                               std::optional<QString> successMessage)
{
    // Refused before anything is tried, hence 0 attempts.
    if (config.connectionType == PrinterConnectionType::lan) {
        co_return PrinterConnectionTestResult{
            false, QStringLiteral("Le rendu document natif est reserve aux imprimantes integrees."),
            QStringLiteral("document_print_requires_embedded"), 0};
    }
    // A width the document names itself is kept; only a missing or blank one is filled in from the
    // printer's configuration.
    if (trimmedOrEmpty(document.paperWidthKey).isEmpty())
        document = document.copyWith(config.paperWidth.storageKey());
    auto checking = checkLocalHost(config);
    const auto check = co_await checking;
    if (!check.hosts)
        co_return embeddedHostRequiredResult(role);
    auto binding = rebindEmbeddedHostIfNeeded(config, check.device, check.deviceId, role);
    const auto bound = co_await binding;
    auto printing = m_embedded->printRawBytes(document, successMessage);
    const auto printed = co_await printing;
    // A document has no byte stream here to take a pulse, so the buzzer is a call of its own, made
    // only after a successful print. Its failure is swallowed there and cannot alter the result
    // returned below.
    if (printed.success) {
        auto buzzing = triggerEmbeddedBuzzerIfEnabled(bound);
        co_await buzzing;
    }
    co_return printed;
}

} // namespace printing
