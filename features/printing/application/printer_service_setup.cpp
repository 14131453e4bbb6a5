// The setup operations of PrinterService: what the printer settings page asks of it.
#include "printer_service.h"

#include <stdexcept>

namespace printing {

namespace {

const QString noEmbeddedPrinterToSave = QStringLiteral(
    "Aucune imprimante integree detectee sur cet appareil. Configurez ce role depuis le terminal hote integre.");

// A blank or missing text counts as not given.
std::optional<QString> given(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Missing and blank both come out as an empty string, so callers need a single isEmpty test.
QString trimmedText(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

// Type, address and port must all match. An embedded role that still carries an ip therefore never
// counts as printing to that address, and stray spaces around either ip make no difference.
bool printsTo(const PrinterConfig &config, const QString &ip, int port)
{
    return config.connectionType == PrinterConnectionType::lan && config.ip.trimmed() == ip.trimmed() &&
           config.port == port;
}

} // namespace

// Fills in only the host, paper width and detected identity; saveRoleConfig sets the name,
// address, buzzer and the rest on the result. It expects the detected texts in the input to be
// already normalised, because it tests them for presence and not for blankness.
QCoro::Task<PrinterConfig> PrinterService::embeddedRoleBinding(PrinterRole role, RoleConfigInput input)
{
    auto idTask = m_deviceIds->getOrCreateDeviceId();
    const QString deviceId = co_await idTask;
    auto detection = m_embedded->detectCurrentDevicePrinter();
    const std::optional<EmbeddedPrinterDevice> device = co_await detection;
    auto fetching = m_settings->fetch();
    const PrinterSettings settings = co_await fetching;
    const PrinterConfig stored = settings.configFor(role);

    PrinterConfig bound;
    if (!device) {
        // Without a local printer, the role can be saved only if it is already stored as embedded,
        // enabled and tied to a host id. Throwing here happens before anything is written. A role
        // stored as a network printer, for instance, cannot be switched to embedded from a device
        // without one.
        if (stored.connectionType != PrinterConnectionType::embedded || !stored.enabled ||
            trimmedText(stored.hostDeviceId).isEmpty())
            throw std::runtime_error(noEmbeddedPrinterToSave.toStdString());
        // Another terminal hosts the printer: its binding is kept.
        bound.hostDeviceId = stored.hostDeviceId->trimmed();
        const QString hostName = trimmedText(stored.hostDeviceName);
        // Falls back to the stored role name, so a binding saved without a host name still gets a
        // label when that name is filled in.
        bound.hostDeviceName = hostName.isEmpty() ? stored.name.trimmed() : hostName;
        // The stored width is kept because the printer is not here to be asked; the width in the
        // input is ignored for embedded roles.
        bound.paperWidth = stored.paperWidth;
        bound.detectedModel = input.detectedModel ? input.detectedModel : given(stored.detectedModel);
        bound.detectedSerial = input.detectedSerial ? input.detectedSerial : given(stored.detectedSerial);
        bound.detectedVersion = input.detectedVersion ? input.detectedVersion : given(stored.detectedVersion);
        co_return bound;
    }
    bound.hostDeviceId = deviceId;
    bound.paperWidth = device->paperWidth;
    // The model wins over the model name, and a blank model counts as absent: model "  " with
    // model name "X1" gives "X1". If both are blank, the given() call below turns the empty text
    // into no model at all.
    const QString model = given(device->model).value_or(trimmedText(device->modelName));
    bound.detectedModel = input.detectedModel ? input.detectedModel : given(model);
    bound.detectedSerial = input.detectedSerial ? input.detectedSerial : given(device->serial);
    bound.detectedVersion = input.detectedVersion ? input.detectedVersion : given(device->version);
    const QString name = input.name.trimmed();
    // The typed name comes first, then the detected model, then the device's display name. This
    // reads bound.detectedModel, so it has to stay after the line that sets it.
    bound.hostDeviceName = !name.isEmpty() ? name : (bound.detectedModel ? *bound.detectedModel : device->displayName);
    co_return bound;
}

QCoro::Task<void> PrinterService::saveRoleConfig(PrinterRole role, RoleConfigInput input)
{
    // Blank texts become nullopt before the binding is built, since embeddedRoleBinding takes any
    // present value over the device's or the stored one. A "  " left as it is would hide the
    // detected serial.
    input.detectedModel = given(input.detectedModel);
    input.detectedSerial = given(input.detectedSerial);
    input.detectedVersion = given(input.detectedVersion);

    // Starts from defaults and not from the stored role, so whatever is not set below is reset.
    // Switching a role from embedded to network this way drops its host binding.
    PrinterConfig config;
    if (input.connectionType == PrinterConnectionType::embedded) {
        auto binding = embeddedRoleBinding(role, input);
        config = co_await binding;
    } else {
        config.paperWidth = input.paperWidth;
        config.detectedModel = input.detectedModel;
        config.detectedSerial = input.detectedSerial;
        config.detectedVersion = input.detectedVersion;
        // Has to be read before the save below, which replaces the stored configuration it
        // compares with. The ip may be untrimmed here, as the comparison trims both sides.
        auto known = storedAnswersStatusRequests(role, input.ip, input.port);
        config.answersStatusRequests = co_await known;
    }
    config.name = input.name.trimmed();
    config.ip = input.ip.trimmed();
    config.port = input.port;
    config.connectionType = input.connectionType;
    config.buzzer = input.buzzer;
    config.enabled = true;
    config.updatedAt = m_clock->now();
    auto saving = m_settings->saveRoleConfig(config, role);
    co_await saving;
}

QCoro::Task<bool> PrinterService::storedAnswersStatusRequests(PrinterRole role, QString ip, int port)
{
    try {
        auto fetching = m_settings->fetch();
        // Copied by value, so it does not depend on how long the fetched settings live.
        const PrinterConfig stored = (co_await fetching).configFor(role);
        co_return stored.answersStatusRequests && printsTo(stored, ip, port);
    } catch (...) {
        // Unknown: the printer is then treated as one that never answers.
        co_return false;
    }
}

// Works from one snapshot of the settings and saves each affected role separately. If a save fails
// partway, the roles already saved keep the new value and the remaining ones are left as they
// were.
QCoro::Task<void> PrinterService::recordStatusAnswers(QString ip, int port, bool answers)
{
    try {
        auto fetching = m_settings->fetch();
        const PrinterSettings settings = co_await fetching;
        for (const PrinterRole role : PrinterRole::values) {
            const PrinterConfig &config = settings.configFor(role);
            // Roles that already hold this answer are skipped, which avoids needless writes and a
            // new update time. With two roles on the tested address, one storing true and the
            // other false, an answer of true saves only the second.
            if (!printsTo(config, ip, port) || config.answersStatusRequests == answers)
                continue;
            auto saving = m_settings->saveRoleConfig(config.copyWith(m_clock->now(), {.answersStatusRequests = answers}), role);
            co_await saving;
        }
    } catch (...) {
        // The test result stands; the next test records it again.
    }
}

PrintableTicketDocument PrinterService::buildEmbeddedTestDocument(const QString &paperWidthKey,
                                                                  const QString &restaurantName,
                                                                  const QString &roleLabel, const QString &printerName,
                                                                  const QString &userName,
                                                                  const QString &jobTitle) const
{
    const auto orFallback = [](const QString &text, const QString &fallback) {
        return text.trimmed().isEmpty() ? fallback : text.trimmed();
    };
    // The width is parsed back from the key so that the font size of the title line and the key
    // stored in the document come from the same value.
    const PrinterPaperWidth width = PrinterPaperWidth::fromStorageKey(paperWidthKey);
    using Align = PrintableTicketAlign;
    PrintableTicketDocument document;
    document.paperWidthKey = paperWidthKey;
    document.lines = {
        {restaurantName, Align::center, TicketTextScale::xlarge, standardFontPoints(width, TicketTextScale::xlarge)},
        {QStringLiteral("TEST IMPRIMANTE"), Align::center, TicketTextScale::large, std::nullopt},
        {QStringLiteral("Type : ") + roleLabel, Align::left, TicketTextScale::normal, std::nullopt},
        {QStringLiteral("Nom imprimante : ") + orFallback(printerName, roleLabel), Align::left,
         TicketTextScale::normal, std::nullopt},
        {QStringLiteral("Date du test : ") + m_clock->now().toString(QStringLiteral("dd/MM/yyyy HH:mm")), Align::left,
         TicketTextScale::normal, std::nullopt},
        {QStringLiteral("Demande par : ") + orFallback(userName, QStringLiteral("Utilisateur inconnu")), Align::left,
         TicketTextScale::normal, std::nullopt},
        {QStringLiteral("Poste : ") + orFallback(jobTitle, QStringLiteral("Poste non renseigne")), Align::left,
         TicketTextScale::normal, std::nullopt},
    };
    return document;
}

// A network role gets ESC/POS bytes with the buzzer pulse already inside them; an embedded role
// gets a document, and its buzzer is a separate call. Only the embedded path checks the host and
// may update the stored binding, so a network test leaves the settings untouched.
QCoro::Task<PrinterConnectionTestResult> PrinterService::printTestTicket(PrinterConfig config, QString printerName,
                                                                         QString roleLabel, QString jobTitle,
                                                                         QString userName, QString restaurantName,
                                                                         PrinterRole role)
{
    const QString restaurant = restaurantName.trimmed().isEmpty() ? QStringLiteral("Orvanel") : restaurantName;
    if (config.connectionType == PrinterConnectionType::lan) {
        const QByteArray ticket = m_testTickets->build(config.ip, config.paperWidth, config.port, printerName,
                                                       roleLabel, jobTitle, userName, restaurant);
        auto sending = sendRawBytes(bytesWithBuzzerPulse(ticket, config), config.ip, config.port,
                                    QStringLiteral("Ticket de test envoye vers %1:%2").arg(config.ip).arg(config.port));
        co_return co_await sending;
    }
    auto checking = checkLocalHost(config);
    const HostCheck check = co_await checking;
    const QString widthKey = config.paperWidth == PrinterPaperWidth::mm80 ? QStringLiteral("80mm") : QStringLiteral("58mm");
    const PrintableTicketDocument document =
        buildEmbeddedTestDocument(widthKey, restaurant, roleLabel, printerName, userName, jobTitle);
    // Must come before the rebinding, so that a device which does not host the printer never
    // claims the role.
    if (!check.hosts)
        co_return embeddedHostRequiredResult(role);
    auto binding = rebindEmbeddedHostIfNeeded(config, check.device, check.deviceId, role);
    const PrinterConfig bound = co_await binding;
    // Picks the first non-blank text among the detected model name, the bound model, the device's
    // display name and the role's name. The generic label remains when all four are blank.
    QString label = QStringLiteral("Imprimante integree");
    if (check.device && !trimmedText(check.device->modelName).isEmpty())
        label = *check.device->modelName;
    else if (!trimmedText(bound.detectedModel).isEmpty())
        label = *bound.detectedModel;
    else if (check.device && !check.device->displayName.trimmed().isEmpty())
        label = check.device->displayName.trimmed();
    else if (!bound.name.trimmed().isEmpty())
        label = bound.name.trimmed();
    auto printing = m_embedded->printRawBytes(
        document, QStringLiteral("Ticket de test envoye vers l'imprimante integree ") + label + QLatin1Char('.'));
    const PrinterConnectionTestResult printed = co_await printing;
    // The buzzer follows only a ticket that was printed, and the result returned is still the one
    // from printing.
    if (printed.success) {
        auto buzzing = triggerEmbeddedBuzzerIfEnabled(bound);
        co_await buzzing;
    }
    co_return printed;
}

QCoro::Task<PrinterConnectionTestResult> PrinterService::testConnection(PrinterConnectionType connectionType,
                                                                        QString ip, int port)
{
    if (connectionType == PrinterConnectionType::lan) {
        auto testing = m_network->testConnection(ip, port);
        const auto tested = co_await testing;
        // The answer is optional: an empty one means the test could not tell, and the stored value
        // then stays. A definite false is recorded just like a true.
        if (tested.success && tested.answersStatusRequests) {
            auto recording = recordStatusAnswers(ip, port, *tested.answersStatusRequests);
            co_await recording;
        }
        co_return PrinterConnectionTestResult{tested.success, tested.message, tested.code, tested.attempts};
    }
    // For an embedded printer the test is detection alone: nothing is printed, and the ip and port
    // are not used.
    auto detection = m_embedded->detectCurrentDevicePrinter();
    const std::optional<EmbeddedPrinterDevice> device = co_await detection;
    if (!device) {
        co_return PrinterConnectionTestResult{
            false,
            QStringLiteral("Aucune imprimante integree detectee sur cet appareil. Configurez ce role depuis le "
                           "terminal hote."),
            QStringLiteral("embedded_printer_not_local"), 1};
    }
    const QString name = device->modelName ? *device->modelName : device->displayName;
    co_return PrinterConnectionTestResult{true,
                                          QStringLiteral("Imprimante integree detectee localement (") + name +
                                              QStringLiteral(") - papier ") + device->paperWidth.label() +
                                              QLatin1Char('.'),
                                          std::nullopt, 1};
}

QCoro::Task<PrinterConnectionTestResult> PrinterService::triggerAttachedBuzzer(PrinterConfig config, PrinterRole role)
{
    // Checked before any connection or host lookup, so a disabled buzzer reports 0 attempts and
    // sends nothing.
    if (!config.buzzer.enabled) {
        co_return PrinterConnectionTestResult{
            false, QStringLiteral("Le buzzer est desactive. Activez-le puis enregistrez la configuration."),
            QStringLiteral("buzzer_disabled"), 0};
    }
    // Used by the network branch only; the embedded printer is handed the buzzer settings
    // themselves.
    const QByteArray pulse = buildBuzzerPulsePayload(config.buzzer);
    if (config.connectionType == PrinterConnectionType::lan) {
        auto sending = sendRawBytes(pulse, config.ip, config.port,
                                    QStringLiteral("Signal buzzer envoye vers %1:%2.").arg(config.ip).arg(config.port));
        co_return co_await sending;
    }
    auto checking = checkLocalHost(config);
    const HostCheck check = co_await checking;
    if (!check.hosts)
        co_return embeddedHostRequiredResult(role);
    // The host check has to pass first, as for the test ticket, and the buzzer settings are then
    // taken from the configuration the rebinding returns.
    auto binding = rebindEmbeddedHostIfNeeded(config, check.device, check.deviceId, role);
    const PrinterConfig bound = co_await binding;
    auto buzzing = m_embedded->triggerBuzzer(
        bound.buzzer, QStringLiteral("Buzzer ") + role.label().toLower() + QStringLiteral(" declenche."));
    co_return co_await buzzing;
}

QCoro::Task<std::optional<EmbeddedPrinterDevice>> PrinterService::discoverEmbeddedPrinter()
{
    auto detection = m_embedded->detectCurrentDevicePrinter();
    co_return co_await detection;
}

QCoro::Task<QList<DiscoveredPrinterDevice>> PrinterService::discoverLanPrinters()
{
    auto scanning = m_discovery->scanLanPrinters();
    co_return co_await scanning;
}

} // namespace printing
