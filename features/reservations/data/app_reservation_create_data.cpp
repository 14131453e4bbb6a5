/*
 * Builds the map to store for a reservation created in the application; nothing is written here.
 * buildAppReservationMetadata() derives the origin and creator keys from the session.
 * buildAppReservationCreateData() copies them into a Reservation, serialises it and lays the same
 * keys over the result, so both agree.
 */
#include "app_reservation_create_data.h"

namespace reservations {

namespace {

const QString kAppSource = QStringLiteral("zelto_restaurants_app");

std::optional<QString> textOf(const docdb::Map &map, const char *key)
{
    // An absent key reads as null and becomes an empty optional, as createdByEmail does when the
    // session has no email.
    const auto value = map.value(QString::fromLatin1(key));
    if (value.isNull())
        return std::nullopt;
    return value.toText();
}

} // namespace

docdb::Map buildAppReservationMetadata(const QString &restaurantId, const std::optional<core::AppSession> &session)
{
    const QString uid = session ? session->uid.trimmed() : QString();
    const QString email = session ? session->email.trimmed() : QString();
    const QString displayName = session ? session->displayName.trimmed() : QString();
    // Without a session, or with a blank uid, the application's own source name stands in, so
    // createdBy and createdByUid are never empty.
    const QString creator = uid.isEmpty() ? kAppSource : uid;
    // The creator's name falls back in steps: display name, then email, then a fixed label. A
    // session with a uid and an email but no display name is thus shown by its email.
    docdb::Map metadata{
        {QStringLiteral("restaurantId"), restaurantId.trimmed()},
        {QStringLiteral("source"), QStringLiteral("app_user")},
        {QStringLiteral("sourceLabel"), QStringLiteral("Application Zelto Restaurants")},
        {QStringLiteral("reservationSource"), kAppSource},
        {QStringLiteral("channel"), QStringLiteral("app")},
        {QStringLiteral("createdBy"), creator},
        {QStringLiteral("createdByUid"), creator},
        {QStringLiteral("createdByName"),
         !displayName.isEmpty() ? displayName : !email.isEmpty() ? email : QStringLiteral("Utilisateur Zelto Restaurants")},
        {QStringLiteral("createdByType"), QStringLiteral("app_user")},
    };
    // A blank email leaves the key out instead of storing an empty text.
    if (!email.isEmpty())
        metadata.insert(QStringLiteral("createdByEmail"), email);
    return metadata;
}

docdb::Map buildAppReservationCreateData(const NewReservation &input, const QString &restaurantId,
                                         const std::optional<core::AppSession> &session, const QDateTime &now)
{
    const docdb::Map metadata = buildAppReservationMetadata(restaurantId, session);
    Reservation reservation;
    reservation.customerName = input.customerName.trimmed();
    reservation.phone = input.phone;
    reservation.guests = input.guests;
    reservation.reservedAt = input.reservedAt;
    reservation.notes = input.notes.trimmed();
    // One moment serves both times, so a new reservation starts with createdAt equal to updatedAt.
    reservation.createdAt = now;
    reservation.updatedAt = now;
    reservation.source = textOf(metadata, "source");
    reservation.sourceLabel = textOf(metadata, "sourceLabel");
    reservation.reservationSource = textOf(metadata, "reservationSource");
    reservation.channel = textOf(metadata, "channel");
    reservation.createdBy = textOf(metadata, "createdBy");
    reservation.createdByUid = textOf(metadata, "createdByUid");
    reservation.createdByEmail = textOf(metadata, "createdByEmail");
    reservation.createdByName = textOf(metadata, "createdByName");
    reservation.createdByType = textOf(metadata, "createdByType");
    reservation.customFields = input.customFields;
    docdb::Map data = reservation.toFirestore();
    // These two keys are added after serialising. customerPhone repeats the phone, and later edits
    // in ReservationsRepository write both keys again.
    data.insert(QStringLiteral("restaurantId"), restaurantId.trimmed());
    data.insert(QStringLiteral("customerPhone"), input.phone);
    // Inserted last, so the metadata wins wherever the serialised reservation has a key of the
    // same name.
    data.insert(metadata);
    return data;
}

} // namespace reservations
