/*
 * Assembles the ticket-printing service from the printer settings, the catalog rules, the
 * restaurant profile, the queue and the order controller, with a fallback for each stream so that
 * a service exists before the streams have delivered a value.
 */
#include "room_print_service_providers.h"

#include "print_coordinator_providers.h"
#include "printer_job_queue_providers.h"
#include "printer_settings_providers.h"

#include "core/session/session_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/application/room_order_providers.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"

namespace printing {

const state::Provider<std::shared_ptr<RoomPrintService>> roomPrintServiceProvider(
    QStringLiteral("roomPrintServiceProvider"), [](state::Ref &ref) {
        const state::AsyncValue<PrinterSettings> settings = ref.watch(printerSettingsStreamProvider);
        const PrinterSettings snapshot = settings.valueOrNull() ? *settings.valueOrNull() : PrinterSettings::empty();
        const state::AsyncValue<catalog::CatalogRules> rules = ref.watch(catalog::catalogRulesStreamProvider);
        // The null test must come first: it stops the dereference while no rules are loaded, and
        // constituents then stay off.
        const bool constituents = rules.valueOrNull() && rules.valueOrNull()->printConstituentsOnProductionTickets;
        const state::AsyncValue<restaurant::RestaurantProfile> house =
            ref.watch(restaurant::restaurantProfileStreamProvider);
        const restaurant::RestaurantProfile profile =
            house.valueOrNull() ? *house.valueOrNull() : restaurant::RestaurantProfile::defaults();
        // The getters capture copies taken in this run, so through them a service sees one fixed
        // state of settings, rules and profile for its whole life. A new value reaches printing
        // only through a newly built service; code that holds on to an older pointer keeps the
        // older values.
        return std::make_shared<RoomPrintService>(RoomPrintService::Collaborators{
            .queue = ref.watch(printerJobQueueServiceProvider),
            .settings = ref.watch(printerSettingsRepositoryProvider),
            .settingsSnapshot = [snapshot] { return snapshot; },
            .includeConstituents = [constituents] { return constituents; },
            .clock = ref.watch(core::clockProvider),
            .printActions = std::make_shared<orders::RoomOrderPrintActions>(ref.watch(orders::roomOrderControllerProvider)),
            .coordinator = ref.watch(printCoordinatorServiceProvider),
            .profile = [profile] { return profile; },
        });
    });

} // namespace printing
