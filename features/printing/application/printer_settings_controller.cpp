/*
 * Carries out the actions of the printer settings pages: each one reads a service or a store from
 * the provider container when it is called, awaits one operation on it and turns the outcome into
 * something the page can show. Writes go through writeFailure and keeping, which reduce an
 * exception to its text. Printer tests go through printerAction, which also translates the
 * printer's own result. After a successful write the settings stream is invalidated. The two
 * discovery calls take neither route and let exceptions through.
 */
#include "printer_settings_controller.h"

#include "features/printing/application/printer_job_queue_providers.h"
#include "features/printing/application/printer_service_providers.h"
#include "features/printing/application/printer_settings_providers.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/docdb/cloud_error.h"
#include "platform/state/error_text.h"
#include "platform/state/provider_container.h"

namespace printing {

namespace {

// Success and message cross over; the code and the attempt count of the printer's result are
// dropped here.
SettingsActionResult fromPrinterResult(const PrinterConnectionTestResult &result)
{
    return {result.success, result.message};
}

// Runs an operation of the printer service, kept alive meanwhile; an error becomes the
// failure message after its prefix.
template <typename Operation>
QCoro::Task<SettingsActionResult> printerAction(state::ProviderContainer &providers, QString failurePrefix,
                                                Operation operation)
{
    std::exception_ptr failure;
    try {
        // The read sits inside the try, so an exception thrown while the service is obtained is
        // reported under the same prefix as a failed operation.
        const std::shared_ptr<PrinterService> service = providers.read(printerServiceProvider);
        // operation is a by-value parameter and lives in this coroutine's frame, so the captures
        // of the lambda outlast the wait.
        auto running = operation(*service);
        const PrinterConnectionTestResult result = co_await running;
        co_return fromPrinterResult(result);
    } catch (...) {
        failure = std::current_exception();
    }
    // The success path has already returned, so this line is reached with a caught exception in
    // failure.
    co_return SettingsActionResult::error(failurePrefix + state::errorText(failure));
}

// Calls an operation of a service or store, keeping it alive until the operation ends.
template <typename T, typename Call>
QCoro::Task<void> keeping(std::shared_ptr<T> owner, Call call)
{
    // call is held by value as well as owner, so its captures last through the wait; whatever it
    // captures by reference must be kept alive by the caller.
    auto running = call(*owner);
    co_await running;
}

// Runs a store write; the error's text when it failed.
template <typename Operation>
QCoro::Task<std::optional<QString>> writeFailure(Operation operation)
{
    std::exception_ptr failure;
    try {
        // The operation is started inside the try, so an exception thrown while it reads a
        // provider, before any task exists, counts as a failed write too.
        auto writing = operation();
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return state::errorText(failure);
    co_return std::nullopt;
}

} // namespace

PrinterSettingsController::PrinterSettingsController(state::ProviderContainer &providers) : m_providers(providers) {}

// The address is tested first, so when both values are wrong the page shows the missing address
// alone. An absent port, 0 and 65536 are refused, while 1 and 65535 pass.
SettingsActionResult PrinterSettingsController::validateIpAndPort(const QString &missingIpMessage,
                                                                  const QString &invalidPortMessage, const QString &ip,
                                                                  std::optional<int> port)
{
    if (ip.trimmed().isEmpty())
        return SettingsActionResult::error(missingIpMessage);
    if (!port || *port < 1 || *port > 65535)
        return SettingsActionResult::error(invalidPortMessage);
    return SettingsActionResult::success(QStringLiteral("Validation ok"));
}

// Called once a write of a role's configuration has succeeded, or after a successful LAN test; a
// failed write leaves both providers as they were.
void PrinterSettingsController::refreshSettingsProviders()
{
    m_providers.invalidate(printerSettingsStreamProvider);
    m_providers.invalidate(printerJobQueueShouldBootstrapProvider);
}

// input stays in this coroutine's frame until the write has been awaited, which is why the nested
// lambdas may capture it by reference. Name and address are trimmed on the way, so " Bar " is
// stored as "Bar". This method does not itself run validateIpAndPort.
QCoro::Task<SettingsActionResult> PrinterSettingsController::savePrinter(SavePrinterInput input)
{
    auto saving = writeFailure([this, &input] {
        return keeping(m_providers.read(printerServiceProvider), [&input](PrinterService &service) {
            return service.saveRoleConfig(input.role, {.name = input.name.trimmed(),
                                          .ip = input.ip.trimmed(),
                                          .port = input.port,
                                          .connectionType = input.connectionType,
                                          .paperWidth = input.paperWidth,
                                          .buzzer = input.buzzer,
                                          .detectedModel = input.detectedModel,
                                          .detectedSerial = input.detectedSerial,
                                          .detectedVersion = input.detectedVersion});
        });
    });
    // An empty optional means the write went through; with a text in it the method leaves before
    // the refresh.
    if (const auto failure = co_await saving)
        co_return SettingsActionResult::error(QStringLiteral("Erreur d'enregistrement : ") + *failure);
    refreshSettingsProviders();
    co_return SettingsActionResult::success(input.roleLabel + QStringLiteral(" enregistree."));
}

// Writes the stored configuration back with enabled turned off, through the repository and not
// through the printer service as savePrinter does.
QCoro::Task<SettingsActionResult> PrinterSettingsController::disablePrinter(PrinterConfig stored, PrinterRole role)
{
    auto saving = writeFailure([this, &stored, role] {
        // now is a local of this lambda, yet the inner lambda holds it by reference. That works
        // because a QCoro task starts running at once: keeping calls the inner lambda, which
        // builds the changed copy, before this lambda returns.
        const auto now = m_providers.read(core::clockProvider)->now();
        return keeping(m_providers.read(printerSettingsRepositoryProvider),
                       [&stored, &now, role](PrinterSettingsStore &repository) {
                           return repository.saveRoleConfig(stored.copyWith(now, {.enabled = false}), role);
                       });
    });
    if (const auto failure = co_await saving)
        co_return SettingsActionResult::error(QStringLiteral("Erreur de desactivation : ") + *failure);
    refreshSettingsProviders();
    co_return SettingsActionResult::success(role.label() + QStringLiteral(" desactivee."));
}

QCoro::Task<SettingsActionResult> PrinterSettingsController::testPrinter(PrinterConnectionType connectionType,
                                                                         QString ip, int port)
{
    auto acting = printerAction(m_providers, QStringLiteral("Erreur de test : "),
                                [connectionType, ip, port](PrinterService &service) {
                                    return service.testConnection(connectionType, ip.trimmed(), port);
                                });
    // A failed test, or a test over another connection type than LAN, is passed on without any
    // refresh.
    const SettingsActionResult result = co_await acting;
    // A network test may have recorded whether the printer answers status requests.
    if (result.isSuccess && connectionType == PrinterConnectionType::lan)
        refreshSettingsProviders();
    co_return result;
}

// Takes what the two providers hold at this moment and does not wait: while a profile is still
// loading, the defaults below stand.
PrinterSettingsController::Requester PrinterSettingsController::requester() const
{
    Requester who{QStringLiteral("Utilisateur inconnu"), QStringLiteral("Poste non renseigne"),
                  QStringLiteral("Orvanel")};
    const auto profile = m_providers.read(auth::currentUserProfileProvider);
    // Two layers are checked before the profile is reached: loaded is null while the provider has
    // no value, and the optional behind it is empty when there is no profile.
    if (const auto *loaded = profile.valueOrNull(); loaded && loaded->has_value()) {
        const auth::AppUserProfile &user = **loaded;
        // The display name wins, then the email: an empty name with a filled email puts the email
        // on the ticket.
        if (!user.displayName.isEmpty())
            who.operatorName = user.displayName;
        else if (!user.email.isEmpty())
            who.operatorName = user.email;
        // Copied without a test, so an empty job title replaces the default;
        // PrinterTestTicketBuilder::build puts the same words in place of a blank title.
        who.jobTitle = user.jobTitle;
    }
    const auto restaurant = m_providers.read(restaurant::restaurantProfileStreamProvider);
    if (const auto *loaded = restaurant.valueOrNull())
        who.restaurantName = loaded->name;
    return who;
}

QCoro::Task<SettingsActionResult> PrinterSettingsController::printTestTicket(PrinterConfig draft, QString name,
                                                                             QString roleLabel, PrinterRole role)
{
    // The draft goes to the printer as it was passed in, and nothing is saved here. The requester
    // is looked up inside the operation, so an error in those reads also becomes a failed result.
    auto acting = printerAction(m_providers, QStringLiteral("Erreur d'impression test : "),
                                [=, this](PrinterService &service) {
                                    const Requester who = requester();
                                    return service.printTestTicket(draft, name.trimmed(), roleLabel, who.jobTitle,
                                                                   who.operatorName, who.restaurantName, role);
                                });
    co_return co_await acting;
}

QCoro::Task<SettingsActionResult> PrinterSettingsController::testAttachedBuzzer(PrinterConfig config, PrinterRole role)
{
    auto acting = printerAction(m_providers, QStringLiteral("Erreur de test buzzer : "),
                                [config, role](PrinterService &service) {
                                    return service.triggerAttachedBuzzer(config, role);
                                });
    co_return co_await acting;
}

QCoro::Task<SettingsActionResult> PrinterSettingsController::saveTicketLayout(PrinterTicketLayoutConfig layout,
                                                                              PrinterRole role)
{
    auto saving = writeFailure([this, &layout, role] {
        return keeping(m_providers.read(printerSettingsRepositoryProvider),
                       [&layout, role](PrinterSettingsStore &repository) {
                           return repository.saveRoleLayout(layout, role);
                       });
    });
    if (const auto failure = co_await saving)
        co_return SettingsActionResult::error(QStringLiteral("Erreur d'enregistrement : ") + *failure);
    // A layout change refreshes the stream alone; the bootstrap provider of the job queue is left
    // as it is.
    m_providers.invalidate(printerSettingsStreamProvider);
    co_return SettingsActionResult::success(role.ticketTitle() + QStringLiteral(" enregistre."));
}

QCoro::Task<std::optional<EmbeddedPrinterDevice>> PrinterSettingsController::discoverEmbeddedPrinter()
{
    // The local shared_ptr keeps the service alive during the search, even if its provider is
    // rebuilt meanwhile.
    const std::shared_ptr<PrinterService> service = m_providers.read(printerServiceProvider);
    auto detecting = service->discoverEmbeddedPrinter();
    co_return co_await detecting;
}

QCoro::Task<QList<DiscoveredPrinterDevice>> PrinterSettingsController::discoverLanPrinters()
{
    const std::shared_ptr<PrinterService> service = m_providers.read(printerServiceProvider);
    auto scanning = service->discoverLanPrinters();
    co_return co_await scanning;
}

// The controller gets the container and watches nothing, so each action finds the service or store
// that is current when it runs.
const state::Provider<std::shared_ptr<PrinterSettingsController>> printerSettingsControllerProvider(
    QStringLiteral("printerSettingsControllerProvider"),
    [](state::Ref &ref) { return std::make_shared<PrinterSettingsController>(ref.container()); });

} // namespace printing
