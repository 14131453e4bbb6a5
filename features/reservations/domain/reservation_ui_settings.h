/*
 * Defines a smaller, comparable view of the reservation settings, built from the full ones through
 * fromDomain.
 */
#pragma once

#include "reservation_settings.h"

#include <QList>
#include <QString>

namespace reservations {

// A message template without its system flag; fromDomain fills it by position, so the member order
// matters.
struct ReservationMessageTemplateUi {
    QString id;
    QString title;
    QString message;
    bool enabled = true;

    friend bool operator==(const ReservationMessageTemplateUi &, const ReservationMessageTemplateUi &) = default;
};

// What the agenda reads of the reservation settings.
struct ReservationUiSettings {
    bool displayPhone = true;
    bool enableCallButton = false;
    bool enableSmsButton = false;
    bool enableEditButton = false;
    bool enableBackButton = false;
    bool autoMessagesEnabled = true;
    QList<ReservationMessageTemplateUi> messageTemplates{};
    bool pushNotificationsEnabled = true;
    bool notificationSoundEnabled = true;
    bool notificationVibrationEnabled = true;
    bool notifyOnCreate = true;
    bool notifyOnUpdate = true;
    bool notifyOnCancel = true;

    static ReservationUiSettings fromDomain(const ReservationSettings &settings);
    // Goes through fromDomain so that the built-in templates are included; a plain
    // ReservationUiSettings{} has an empty template list instead.
    static ReservationUiSettings defaults() { return fromDomain(ReservationSettings::defaults()); }

    friend bool operator==(const ReservationUiSettings &, const ReservationUiSettings &) = default;
};

} // namespace reservations
