/*
 * Holds the reservation settings of a restaurant as a plain value, together with its defaults, its
 * stored form and a way to change part of it. The member initialisers are the source of the
 * defaults: defaults() returns an object built from them, and fromMap starts from one before
 * applying what is stored. Changes mirrors the members as optionals for copyWith.
 */
#pragma once

#include "reservation_custom_field.h"
#include "reservation_message_template.h"

#include "platform/docdb/value.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace reservations {

// The document restaurants/{rid}/settings/reservations.
struct ReservationSettings {
    bool displayPhone = true;
    bool displayReservationSource = false;
    bool showCustomFields = true;
    QList<ReservationCustomField> customFields{};
    // The four card buttons start off, unlike the notification and kitchen flags below, which
    // start on.
    bool enableCallButton = false;
    bool enableSmsButton = false;
    bool enableBackButton = false;
    bool enableEditButton = false;
    bool autoMessagesEnabled = true;
    // A default-built object already holds the two built-in templates, so code that fills the list
    // from elsewhere has to clear it first, as fromMap does.
    QList<ReservationMessageTemplate> messageTemplates = ReservationMessageTemplate::defaults();
    bool pushNotificationsEnabled = true;
    bool notificationSoundEnabled = true;
    bool notificationVibrationEnabled = true;
    bool notifyOnCreate = true;
    bool notifyOnUpdate = true;
    bool notifyOnCancel = true;
    bool kitchenAutoPrintMidiEnabled = true;
    // The two print times are kept as text, and fromMap names the same values again as its
    // fallbacks.
    QString kitchenAutoPrintMidiTime = QStringLiteral("11:30");
    bool kitchenAutoPrintSoirEnabled = true;
    QString kitchenAutoPrintSoirTime = QStringLiteral("18:00");

    // An empty optional means "leave as is". That keeps a given false apart from no change, and a
    // given empty list replaces the current one instead of being ignored.
    struct Changes {
        std::optional<bool> displayPhone{};
        std::optional<bool> displayReservationSource{};
        std::optional<bool> showCustomFields{};
        std::optional<QList<ReservationCustomField>> customFields{};
        std::optional<bool> enableCallButton{};
        std::optional<bool> enableSmsButton{};
        std::optional<bool> enableBackButton{};
        std::optional<bool> enableEditButton{};
        std::optional<bool> autoMessagesEnabled{};
        std::optional<QList<ReservationMessageTemplate>> messageTemplates{};
        std::optional<bool> pushNotificationsEnabled{};
        std::optional<bool> notificationSoundEnabled{};
        std::optional<bool> notificationVibrationEnabled{};
        std::optional<bool> notifyOnCreate{};
        std::optional<bool> notifyOnUpdate{};
        std::optional<bool> notifyOnCancel{};
        std::optional<bool> kitchenAutoPrintMidiEnabled{};
        std::optional<QString> kitchenAutoPrintMidiTime{};
        std::optional<bool> kitchenAutoPrintSoirEnabled{};
        std::optional<QString> kitchenAutoPrintSoirTime{};
    };

    static ReservationSettings defaults() { return {}; }
    // Lenient on flags and entries; throws std::invalid_argument when customFields or
    // messageTemplates is stored as something other than an array.
    static ReservationSettings fromMap(const docdb::Map &map);
    // Every key, with updatedAt the given local time as ISO-8601 text without zone.
    docdb::Map toMap(const QDateTime &localNow) const;
    ReservationSettings copyWith(const Changes &changes) const;

    // Compares member by member, so the same templates or custom fields in another order count as
    // a difference.
    friend bool operator==(const ReservationSettings &, const ReservationSettings &) = default;
};

} // namespace reservations
