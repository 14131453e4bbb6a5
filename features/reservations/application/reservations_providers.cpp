/*
 * Wires the reservation features together: repositories, live lists, settings with their
 * controller, printing, alerts and sharing. The live lists go through readyRepository and give an
 * empty list until the session is ready with a restaurant, while the two repository providers
 * build their object without that check. The settings form a loop: the controller saves, the
 * settings stream is invalidated, and a listener hands the value read back to the controller.
 */
#include "reservations_providers.h"

#include "features/reservations/data/reservation_settings_repository.h"
#include "features/reservations/data/reservations_repository.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "features/restaurant/domain/restaurant_display_name.h"
#include "platform/state/provider_container.h"

namespace reservations {

namespace {

// The header of a kitchen report, from what is loaded now.
KitchenReportRequest kitchenReportHeader(state::ProviderContainer &container)
{
    // Starts with texts that can be printed before anything is loaded; each is replaced only when
    // its profile has a value. The period is left for printKitchenReport to set.
    KitchenReportRequest request{QStringLiteral("Utilisateur"), QString(), restaurant::restaurantDisplayName({}, {}),
                                 QString()};
    const auto staff = container.read(auth::currentUserProfileProvider);
    // Two checks are needed: the pointer is null when the state has no value, and the value itself
    // can be empty.
    if (const auto *profile = staff.valueOrNull(); profile && *profile)
        request.requesterName = (*profile)->displayName;
    const auto restaurant = container.read(restaurant::restaurantProfileStreamProvider);
    if (const auto *profile = restaurant.valueOrNull()) {
        request.restaurantName = restaurant::restaurantDisplayName(*profile);
        request.restaurantAddress = profile->address;
        request.restaurantPhone = profile->phone;
    }
    return request;
}

std::optional<core::AppSession> currentSession(state::Ref &ref)
{
    // Unlike the read used for the report header, watch makes the session a dependency of the
    // calling provider.
    const auto session = ref.watch(core::appSessionProvider);
    if (const auto *value = session.valueOrNull())
        return *value;
    return std::nullopt;
}

// The repository of the ready session's restaurant; none before.
std::optional<ReservationsRepository> readyRepository(state::Ref &ref)
{
    const auto session = currentSession(ref);
    // An id made only of blanks counts as none once trimmed. The condition below tests for a
    // missing session first, so that the status is not read from an empty optional.
    const QString restaurantId = session ? session->activeRestaurantId.trimmed() : QString();
    if (!session || session->status != core::AppSessionStatus::ready || restaurantId.isEmpty())
        return std::nullopt;
    return ReservationsRepository(ref.watch(core::documentStoreProvider), restaurantId, session,
                                  ref.watch(core::clockProvider));
}

} // namespace

const state::Provider<std::shared_ptr<ReservationsRepository>> reservationsRepositoryProvider(
    QStringLiteral("reservationsRepositoryProvider"), [](state::Ref &ref) {
        // The session may be passed empty here; unlike in readyRepository, nothing waits for the
        // ready status.
        return std::make_shared<ReservationsRepository>(ref.watch(core::documentStoreProvider),
                                                        ref.watch(core::activeRestaurantScopeProvider),
                                                        currentSession(ref), ref.watch(core::clockProvider));
    });

const state::StreamProvider<QList<Reservation>> reservationsStreamProvider(
    QStringLiteral("reservationsStreamProvider"), [](state::Ref &ref) {
        const auto repository = readyRepository(ref);
        // The repository is a local that ends with this function while the stream goes on, so the
        // stream has to hold what it needs itself.
        return repository ? repository->watchReservations() : state::Stream<QList<Reservation>>::value({});
    });

const state::StreamFamilyProvider<QList<Reservation>, ReservationDays> reservationsOfDaysProvider(
    QStringLiteral("reservationsOfDaysProvider"), [](state::Ref &ref, const ReservationDays &days) {
        const auto repository = readyRepository(ref);
        return repository ? repository->watchReservationsOfDays(days.first, days.last)
                          : state::Stream<QList<Reservation>>::value({});
    });

const state::StreamFamilyProvider<QList<Reservation>, qint64> reservationChangesSinceProvider(
    QStringLiteral("reservationChangesSinceProvider"), [](state::Ref &ref, const qint64 &sinceMs) {
        const auto repository = readyRepository(ref);
        // The family key is the number of milliseconds since the epoch, turned back into a time
        // here. A caller should keep one number and reuse it, since passing the current time would
        // ask for another key at each call.
        return repository ? repository->watchChangedSince(QDateTime::fromMSecsSinceEpoch(sinceMs))
                          : state::Stream<QList<Reservation>>::value({});
    });

const state::Provider<std::shared_ptr<ReservationSettingsRepository>> reservationSettingsRepositoryProvider(
    QStringLiteral("reservationSettingsRepositoryProvider"), [](state::Ref &ref) {
        return std::make_shared<ReservationSettingsRepository>(ref.watch(core::documentStoreProvider),
                                                               ref.watch(core::activeRestaurantScopeProvider),
                                                               ref.watch(core::clockProvider));
    });

const state::StreamProvider<ReservationSettings> reservationSettingsStreamProvider(
    QStringLiteral("reservationSettingsStreamProvider"),
    [](state::Ref &ref) { return ref.watch(reservationSettingsRepositoryProvider)->watch(); });

const state::Provider<std::shared_ptr<ReservationSettingsController>> reservationSettingsControllerProvider(
    QStringLiteral("reservationSettingsControllerProvider"), [](state::Ref &ref) {
        // Captured by reference in the three callbacks below, so the controller must not save or
        // print once the container is gone.
        auto &container = ref.container();
        // The callbacks go to the container when they are called, so a report uses the print
        // service and the header of that moment, not those from when the controller was created.
        auto controller = std::make_shared<ReservationSettingsController>(
            ref.watch(reservationSettingsRepositoryProvider),
            [&container] { container.invalidate(reservationSettingsStreamProvider); },
            ReservationSettingsController::KitchenReportAccess{
                [&container] { return container.read(kitchenPrintServiceProvider); },
                [&container] { return kitchenReportHeader(container); }});
        // A weak pointer, so that the listener does not keep the controller alive; once the
        // controller is gone, further values are ignored.
        std::weak_ptr<ReservationSettingsController> weak = controller;
        ref.listen(reservationSettingsStreamProvider, [weak](const state::AsyncValue<ReservationSettings> &value) {
            const auto locked = weak.lock();
            // A state without a value is dropped, so it cannot replace known settings. locked
            // holds the controller for the length of the call.
            if (const auto *settings = value.valueOrNull(); locked && settings)
                locked->noteStoredValue(*settings);
        });
        return controller;
    });

// The builder has no fields, so one constant object can be shared by its users.
const state::Provider<std::shared_ptr<const KitchenReservationReportBuilder>> kitchenReservationReportBuilderProvider(
    QStringLiteral("kitchenReservationReportBuilderProvider"),
    [](state::Ref &) { return std::make_shared<const KitchenReservationReportBuilder>(); });

const state::Provider<std::shared_ptr<const KitchenPrintService>> kitchenPrintServiceProvider(
    QStringLiteral("kitchenPrintServiceProvider"), [](state::Ref &ref) {
        // Designated initializers must follow the order in which Collaborators declares its
        // members.
        return std::make_shared<const KitchenPrintService>(KitchenPrintService::Collaborators{
            .reservations = ref.watch(reservationsRepositoryProvider),
            .printerSettings = ref.watch(printing::printerSettingsRepositoryProvider),
            .queue = ref.watch(printing::printerJobQueueServiceProvider),
            .builder = ref.watch(kitchenReservationReportBuilderProvider),
            .clock = ref.watch(core::clockProvider),
        });
    });

// The service keeps no state between calls: the signatures to compare with live in
// ReservationChangeAlerts.
const state::Provider<std::shared_ptr<const ReservationsNotificationService>> reservationsNotificationServiceProvider(
    QStringLiteral("reservationsNotificationServiceProvider"),
    [](state::Ref &) { return std::make_shared<const ReservationsNotificationService>(); });

// The share service receives the name when it is built, and takes it from a provider defined
// further down. That works because the lambda only names that provider and uses it when run, not
// while this object is being constructed at start-up.
const state::Provider<std::shared_ptr<const ReservationsShareService>> reservationsShareServiceProvider(
    QStringLiteral("reservationsShareServiceProvider"),
    [](state::Ref &ref) { return std::make_shared<const ReservationsShareService>(ref.watch(restaurantNameForCustomersProvider)); });

const state::Provider<QString> restaurantNameForCustomersProvider(
    QStringLiteral("restaurantNameForCustomersProvider"), [](state::Ref &ref) {
        // Until the profile has a value, the name is the same fallback that kitchenReportHeader
        // starts with, so messages and reports agree.
        const auto profile = ref.watch(restaurant::restaurantProfileStreamProvider);
        const auto *loaded = profile.valueOrNull();
        return loaded ? restaurant::restaurantDisplayName(*loaded) : restaurant::restaurantDisplayName({}, {});
    });

} // namespace reservations
