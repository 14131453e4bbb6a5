/*
 * Prepares a ready-made agenda that page tests can open through a provider scope, without a store
 * or a signed-in user. The constructor fills a container with overrides for the clock, the
 * reservation list, the settings, the management right and the restaurant profile. Pages then read
 * these through the public scope, which is built on that container. Two fixtures can live side by
 * side, each with its own container, for instance to compare users with and without the right to
 * manage settings.
 */
#pragma once

#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservations_providers.h"

#include "core/session/session_providers.h"
#include "features/auth/application/auth_providers.h"
#include "support/fake_clock.h"
#include "core/widgets/view_model/provider_scope.h"
#include "features/restaurant/application/restaurant_profile_providers.h"
#include "platform/state/provider_container.h"
#include "tests/features/reservations/support/days_of_the_list.h"

namespace reservationstest {

// The agenda of Friday 13 June 2025: two lunch tables, one dinner table, one late arrival
// and a cancelled table, with the default opening hours; one custom field shown, one hidden;
// every quick action on.
class AgendaPageFixture {
public:
    // The argument changes only the management right; the reservations and settings are the same
    // either way.
    explicit AgendaPageFixture(bool canManageSettings = true)
    {
        using reservations::ReservationStatus;
        const QDate friday(2025, 6, 13);
        // Names and notes are decoded as UTF-8 because they hold accents; ids and phones are plain
        // ASCII, so Latin-1 is enough.
        auto at = [&](const char *id, QTime time, const char *name, int guests, const char *phone, const char *notes,
                      ReservationStatus status = ReservationStatus::planned) {
            reservations::Reservation r;
            r.id = QString::fromLatin1(id);
            r.customerName = QString::fromUtf8(name);
            r.guests = guests;
            r.phone = QString::fromLatin1(phone);
            r.notes = QString::fromUtf8(notes);
            r.status = status;
            r.reservedAt = QDateTime(friday, time, Qt::LocalTime);
            // Created two days earlier, on 11 June at the same time of day as the table.
            r.createdAt = r.reservedAt.addDays(-2);
            return r;
        };
        // Fills both custom fields, including the hidden one, so a page that ignores visibility
        // would show "Atelier Moreau".
        auto withCustomValues = [](reservations::Reservation r) {
            r.customFields = docdb::Map{{QStringLiteral("allergie"), QStringLiteral("noix")},
                                        {QStringLiteral("societe"), QStringLiteral("Atelier Moreau")}};
            return r;
        };
        // The 16:30 table comes after the 19:30 one, so the list is not in time order. Active
        // tables hold 4 + 2 + 6 + 3 = 15 guests; the cancelled one would add 2. Empty phones and
        // notes cover cards without those lines.
        const QList<reservations::Reservation> list{
            at("r1", QTime(12, 15), "Dupont", 4, "06 12 34 56 78", "Anniversaire, gâteau à 13h"),
            at("r2", QTime(12, 45), "Martin", 2, "", ""),
            withCustomValues(at("r3", QTime(19, 30), "Léa Moreau", 6, "07 11 22 33 44", "Allergie aux noix")),
            at("r4", QTime(16, 30), "Bernard", 3, "", "Goûter"),
            at("r5", QTime(20, 0), "Petit", 2, "", "", ReservationStatus::cancelled),
        };
        container.overrideWithValue(core::clockProvider, std::shared_ptr<const core::Clock>(m_clock));
        container.overrideWithValue(reservations::reservationsStreamProvider, list);
        reservationstest::readDaysFromTheWholeList(container);
        auto settings = reservations::ReservationSettings::defaults();
        // The third value is the visibility flag: true for the allergy, false for the company.
        settings.customFields = {{QStringLiteral("allergie"), QStringLiteral("Allergie"), true, true},
                                 {QStringLiteral("societe"), QStringLiteral("Société"), false, true}};
        // These four actions are off by default, so without this their buttons would be missing
        // from the cards.
        settings.enableCallButton = settings.enableSmsButton = true;
        settings.enableEditButton = settings.enableBackButton = true;
        container.overrideWithValue(reservations::reservationSettingsStreamProvider, settings);
        container.overrideWithValue(auth::canManageReservationSettingsProvider, canManageSettings);
        container.overrideWithValue(restaurant::restaurantProfileStreamProvider,
                                    restaurant::RestaurantProfile::defaults());
    }

    // Must stay above the scope, which is built from it and is destroyed before it.
    state::ProviderContainer container;
    view_model::ProviderScope scope{container};

private:
    // Nine in the morning of the same Friday, before the first table at 12:15. The container
    // shares ownership, so the clock lives on although this member is destroyed first.
    std::shared_ptr<core::FakeClock> m_clock =
        std::make_shared<core::FakeClock>(QDateTime(QDate(2025, 6, 13), QTime(9, 0), Qt::LocalTime));
};

} // namespace reservationstest
