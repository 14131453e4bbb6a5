/*
 * Runs the onboarding actions one at a time: creating a restaurant, joining one by code or scan,
 * and activating an attached one. Each entry point refuses to start while busy() holds, raises its
 * own flag, and hands a shared service to a coroutine that reports the outcome and lowers the
 * flag. Scanning is the exception: its flag spans beginScan to finishScan, and a non-empty result
 * then goes on as a join request. The restaurant ids are not stored but read from the session on
 * demand, with a watcher telling QML when to read again.
 */
#include "restaurant_onboarding_model.h"

#include "core/session/session_providers.h"
#include "features/auth/domain/invitation/invitation_qr_payload.h"

#include <QPointer>

namespace auth {

QStringList RestaurantOnboardingModel::restaurantIds() const
{
    auto *providers = container();
    if (!providers)
        return {};
    // This reads the session as it is at the time of the call; later changes reach QML through the
    // watcher set up in scopeAttached.
    const auto session = providers->read(core::appSessionProvider);
    return session.hasValue() ? session.value().restaurantIds : QStringList();
}

QString RestaurantOnboardingModel::createButtonText() const
{
    return m_creating ? QStringLiteral("Creation en cours...") : QStringLiteral("Creer un restaurant");
}

QString RestaurantOnboardingModel::joinButtonText() const
{
    return m_joining ? QStringLiteral("Envoi en cours...") : QStringLiteral("Saisir un code invitation");
}

QString RestaurantOnboardingModel::scanButtonText() const
{
    return m_scanning ? QStringLiteral("Scan en cours...") : QStringLiteral("Scanner le QR invitation");
}

bool RestaurantOnboardingModel::qrScanning()
{
    return ORVANEL_QR_SCANNING;
}

QString RestaurantOnboardingModel::activateButtonText() const
{
    return m_activating ? QStringLiteral("Activation en cours...")
                        : QStringLiteral("Selectionner un restaurant deja rattache");
}

void RestaurantOnboardingModel::scopeAttached()
{
    // The watcher needs a container, so it can only be built once the scope is attached. The model
    // owns it, which ends the watch with the model.
    m_sessionWatcher = std::make_unique<state::ProviderWatcher>(*container(), core::appSessionProvider);
    connect(m_sessionWatcher.get(), &state::ProviderWatcher::changed, this,
            &RestaurantOnboardingModel::restaurantIdsChanged);
    // Bindings evaluated before the scope was attached got an empty list; this makes them read the
    // ids again without waiting for a session change.
    emit restaurantIdsChanged();
}

void RestaurantOnboardingModel::createRestaurant(const QString &name, const QString &currency,
                                                 const QString &timezone, const QString &address,
                                                 const QString &phone)
{
    auto sessionService = service();
    if (busy() || !sessionService)
        return;
    // The flag goes up before the coroutine is called because a QCoro task starts at once and may
    // finish without suspending. Raised afterwards, it would stay set and leave the page busy.
    setFlag(Flag::creating, true);
    runCreate(std::move(sessionService), core::RestaurantCreation{.name = name,
                                                                  .address = address,
                                                                  .currency = currency,
                                                                  .phone = phone,
                                                                  .timezone = timezone});
}

void RestaurantOnboardingModel::requestJoinRestaurantWithInput(const QString &input)
{
    auto sessionService = service();
    if (busy() || !sessionService)
        return;
    // A code found in the payload is used as extracted. Otherwise the text itself counts as the
    // code, trimmed and in capitals: " ab12 " becomes "AB12" when no code is extracted from it.
    QString joinInput = extractRestaurantInviteCodeFromQrPayload(input).value_or(input.trimmed().toUpper());
    setFlag(Flag::joining, true);
    runJoin(std::move(sessionService), std::move(joinInput));
}

bool RestaurantOnboardingModel::beginScan()
{
    if (busy() || !qrScanning())
        return false;
    // Counts as busy until finishScan is called, so the scanner page has to report back even when
    // it has no result.
    setFlag(Flag::scanning, true);
    return true;
}

void RestaurantOnboardingModel::finishScan(const QString &result)
{
    // Ignores a result that no scan is waiting for, such as a second report from the same scanner
    // page.
    if (!m_scanning)
        return;
    // Must come before the join request: busy() includes the scanning flag, so the request would
    // otherwise return without sending the code.
    setFlag(Flag::scanning, false);
    const QString code = result.trimmed();
    if (!code.isEmpty())
        requestJoinRestaurantWithInput(code);
}

void RestaurantOnboardingModel::selectExistingRestaurant(const QString &restaurantId)
{
    auto sessionService = service();
    if (busy() || !sessionService)
        return;
    setFlag(Flag::activating, true);
    runActivate(std::move(sessionService), restaurantId);
}

QCoro::Task<void> RestaurantOnboardingModel::runCreate(std::shared_ptr<core::AppSessionService> service,
                                                       core::RestaurantCreation restaurant)
{
    // The model can be destroyed while the call is awaited, for instance when the page is
    // replaced. The QPointer then turns null, and until it is checked only locals and the service
    // parameter may be used.
    QPointer<RestaurantOnboardingModel> self(this);
    QString message;
    // Copied out before the creation data is moved into the call, since the success message still
    // needs it.
    const QString name = restaurant.name.trimmed();
    try {
        co_await service->createRestaurant(std::move(restaurant));
        // Named as its owner typed it: its id means nothing to anyone.
        message = QStringLiteral("Restaurant cree: ") + name + QStringLiteral(". Session active en cours de mise a jour.");
    } catch (...) {
        message = QStringLiteral("Creation impossible: ") + state::describeError(std::current_exception()).text;
    }
    if (!self)
        co_return;
    showMessage(message);
    setFlag(Flag::creating, false);
}

QCoro::Task<void> RestaurantOnboardingModel::runJoin(std::shared_ptr<core::AppSessionService> service,
                                                     QString joinInput)
{
    QPointer<RestaurantOnboardingModel> self(this);
    QString message;
    try {
        const QString restaurant = co_await service->requestJoinRestaurant(std::move(joinInput));
        message = QStringLiteral("Demande envoyee pour ") + restaurant + QStringLiteral(". En attente de validation.");
    } catch (...) {
        message = QStringLiteral("Demande impossible: ") + state::describeError(std::current_exception()).text;
    }
    // Without the model there is no page left to tell, so the outcome is dropped and no member is
    // touched.
    if (!self)
        co_return;
    showMessage(message);
    setFlag(Flag::joining, false);
}

QCoro::Task<void> RestaurantOnboardingModel::runActivate(std::shared_ptr<core::AppSessionService> service,
                                                         QString restaurantId)
{
    QPointer<RestaurantOnboardingModel> self(this);
    QString failure;
    try {
        co_await service->setActiveRestaurantId(std::move(restaurantId));
    } catch (...) {
        failure = QStringLiteral("Activation impossible: ") + state::describeError(std::current_exception()).text;
    }
    if (!self)
        co_return;
    // Only a failure is announced; a successful activation lowers the flag without a message.
    if (!failure.isEmpty())
        showMessage(failure);
    setFlag(Flag::activating, false);
}

void RestaurantOnboardingModel::setFlag(Flag flag, bool on)
{
    // Activating is the final fallback, so a new Flag value needs its own branch here or it would
    // switch m_activating.
    bool &target = flag == Flag::creating  ? m_creating
                 : flag == Flag::joining   ? m_joining
                 : flag == Flag::scanning  ? m_scanning
                                           : m_activating;
    if (target == on)
        return;
    target = on;
    emit flagsChanged();
}

std::shared_ptr<core::AppSessionService> RestaurantOnboardingModel::service() const
{
    auto *providers = container();
    return providers ? providers->read(core::appSessionServiceProvider) : nullptr;
}

} // namespace auth
