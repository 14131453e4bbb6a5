/*
 * Runs the settings form of one printer role: it fills the shared fields from the stored
 * configuration, then saves, tests or disables the printer through the settings controller. The
 * connection, buzzer and discovery parts edit the same fields and report back through a callback
 * that emits the page's changed signal, which is passed on to each part. Saving and the tests work
 * on the form's current values, while disabling and the current configuration text use the stored
 * ones. The role has to be set before the settings arrive, because the fields are loaded once, for
 * the role known at that moment.
 */
#include "printer_role_settings_page_model.h"

#include "printer_page_text.h"

#include "features/printing/application/printer_settings_controller.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"

namespace printing {

// The parts take a reference to m_fields, which the header declares before them: it is built first
// and destroyed last. Keep that order when adding a part. The discovery part reaches the page
// through these four callbacks only.
PrinterRoleSettingsPageModel::PrinterRoleSettingsPageModel(QObject *parent)
    : PrinterPageModel(parent), m_connection(m_fields, [this] { emit changed(); }, this),
      m_buzzer(m_fields, [this] { emit changed(); }, this),
      m_discovery(m_fields,
                  {
                      .container = [this] { return container(); },
                      .showMessage = [this](const QString &message) { showMessage(message); },
                      .edited = [this] { emit changed(); },
                      .stored = [this] { return storedConfig(); },
                  },
                  this)
{
    // One signal for the whole form: a part's value may change through another part.
    connect(this, &PrinterPageModel::changed, &m_connection, &PrinterConnectionForm::changed);
    // The signals run one way, from the page to its parts. Connecting a part's changed back to the
    // page would make a loop.
    connect(this, &PrinterPageModel::changed, &m_buzzer, &PrinterBuzzerForm::changed);
    connect(this, &PrinterPageModel::changed, &m_discovery, &PrinterDiscovery::changed);
    connect(this, &PrinterPageModel::changed, &m_busy, &PrinterRoleBusy::changed);
}

void PrinterRoleSettingsPageModel::setRole(const QString &role)
{
    // Changes which stored configuration is read and which role the actions address. Fields that
    // are already loaded keep their values.
    m_role = roleFromText(role);
    emit changed();
}

void PrinterRoleSettingsPageModel::setTitle(const QString &title)
{
    m_title = title;
    emit changed();
}

QString PrinterRoleSettingsPageModel::errorText() const
{
    const QString error = settingsError();
    return error.isEmpty() ? QString() : QStringLiteral("Erreur de chargement : ") + error;
}

void PrinterRoleSettingsPageModel::providersChanged()
{
    // Settings may still be missing here; the fields then wait for a later call. Once they are
    // loaded, loadOnce ignores new settings and the user's edits stay.
    if (const auto current = settings())
        m_fields.loadOnce(current->configFor(m_role));
    // Emitted without settings too, so that the loading state and the error text are read again.
    emit changed();
}

PrinterConfig PrinterRoleSettingsPageModel::storedConfig() const
{
    const auto current = settings();
    // Without settings this is a default configuration, which looks like a real one. Callers that
    // must tell them apart also test settings().
    return current ? current->configFor(m_role) : PrinterConfig{};
}

QString PrinterRoleSettingsPageModel::currentConfigurationText() const
{
    const PrinterConfig stored = storedConfig();
    if (!stored.hasConnectionDetails() || !settings())
        return {};
    // From here the role has connection details, and only the enabled flag decides between the
    // description and the notice that tickets are not sent.
    if (stored.enabled)
        return currentConfigurationLabel(stored);
    return QStringLiteral("Cette imprimante est desactivee. Les tickets ne seront pas envoyes vers ce role.");
}

bool PrinterRoleSettingsPageModel::canDisable() const
{
    const PrinterConfig stored = storedConfig();
    // A printer that is already disabled still counts as long as its connection details are
    // stored.
    return settings() && (stored.enabled || stored.hasConnectionDetails());
}

PrinterConfig PrinterRoleSettingsPageModel::draftConfig() const
{
    PrinterConfig draft = m_fields.draft();
    // The time comes from the clock provider, not straight from the system. Without a container
    // updatedAt keeps its default value.
    if (container())
        draft.updatedAt = container()->read(core::clockProvider)->now();
    return draft;
}

bool PrinterRoleSettingsPageModel::validated(const QString &missingIp, const QString &invalidPort, const QString &ip,
                                             std::optional<int> port) const
{
    // An embedded printer has no network address to check, so an empty IP or an unreadable port
    // does not block it.
    if (m_fields.embedded())
        return true;
    const auto check = PrinterSettingsController::validateIpAndPort(missingIp, invalidPort, ip, port);
    if (!check.isSuccess)
        showMessage(check.message);
    return check.isSuccess;
}

void PrinterRoleSettingsPageModel::save()
{
    // The flag tested here is the one handed to runAction below, so a second click during a save
    // does nothing.
    if (!container() || m_busy.saving)
        return;
    const QString ip = m_fields.ip.trimmed();
    const std::optional<int> port = m_fields.parsedPort();
    if (!validated(QStringLiteral("Veuillez saisir une adresse IP."), QStringLiteral("Veuillez saisir un port valide."),
                   ip, port))
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    runAction(m_busy.saving, controller->savePrinter({.role = m_role,
                                                 .roleLabel = m_title,
                                                 .connectionType = m_fields.connectionType,
                                                 .name = m_fields.name.trimmed(),
                                                 .ip = m_fields.embedded() ? QString() : ip,
                                                 .port = m_fields.embedded() ? 9100 : port.value_or(9100),
                                                 .paperWidth = m_fields.paperWidth,
                                                 .buzzer = m_fields.buzzer,
                                                 .detectedModel = m_fields.detectedModel,
                                                 .detectedSerial = m_fields.detectedSerial,
                                                 .detectedVersion = m_fields.detectedVersion}));
}

void PrinterRoleSettingsPageModel::testConnection()
{
    if (!container() || m_busy.testing)
        return;
    const QString ip = m_fields.ip.trimmed();
    const std::optional<int> port = m_fields.parsedPort();
    if (!validated(QStringLiteral("Veuillez saisir une adresse IP avant le test."),
                   QStringLiteral("Veuillez saisir un port valide avant le test."), ip, port))
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    // Sends what the form holds now, so an address can be tried before it is saved.
    runAction(m_busy.testing, controller->testPrinter(m_fields.connectionType, ip, port.value_or(9100)));
}

void PrinterRoleSettingsPageModel::printTest()
{
    if (!container() || m_busy.printingTest)
        return;
    // One draft serves both the check and the print, so the address that was checked is the one
    // used.
    const PrinterConfig draft = draftConfig();
    if (!validated(QStringLiteral("Veuillez saisir une adresse IP avant l'impression test."),
                   QStringLiteral("Veuillez saisir un port valide avant l'impression test."), draft.ip, draft.port))
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    runAction(m_busy.printingTest, controller->printTestTicket(draft, m_fields.name.trimmed(), m_title, m_role));
}

void PrinterRoleSettingsPageModel::testBuzzer()
{
    if (!container() || m_busy.testingBuzzer)
        return;
    // Tested before the address, so a disabled buzzer gives its own message rather than one about
    // the IP or the port.
    if (!m_fields.buzzer.enabled) {
        showMessage(QStringLiteral("Activez d'abord le buzzer RJ11 dans cette configuration."));
        return;
    }
    const PrinterConfig draft = draftConfig();
    if (!validated(QStringLiteral("Veuillez saisir une adresse IP avant le test buzzer."),
                   QStringLiteral("Veuillez saisir un port valide avant le test buzzer."), draft.ip, draft.port))
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    runAction(m_busy.testingBuzzer, controller->testAttachedBuzzer(draft, m_role));
}

void PrinterRoleSettingsPageModel::disable()
{
    if (!container() || m_busy.disabling)
        return;
    auto controller = container()->read(printerSettingsControllerProvider);
    // Takes the stored configuration and skips validation: unsaved edits are not passed on, and an
    // incomplete form does not prevent disabling.
    runAction(m_busy.disabling, controller->disablePrinter(storedConfig(), m_role));
}

} // namespace printing
