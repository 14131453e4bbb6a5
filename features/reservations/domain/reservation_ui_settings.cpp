/*
 * Reduces the full reservation settings to the part the agenda needs, leaving out the custom
 * fields, the source display, the kitchen printing and the templates' system flag.
 */
#include "reservation_ui_settings.h"

namespace reservations {

ReservationUiSettings ReservationUiSettings::fromDomain(const ReservationSettings &s)
{
    // Designated initialisers must follow the declaration order of the struct, which here puts the
    // edit button before the back button.
    ReservationUiSettings ui{
        .displayPhone = s.displayPhone,
        .enableCallButton = s.enableCallButton,
        .enableSmsButton = s.enableSmsButton,
        .enableEditButton = s.enableEditButton,
        .enableBackButton = s.enableBackButton,
        .autoMessagesEnabled = s.autoMessagesEnabled,
        .messageTemplates = {},
        .pushNotificationsEnabled = s.pushNotificationsEnabled,
        .notificationSoundEnabled = s.notificationSoundEnabled,
        .notificationVibrationEnabled = s.notificationVibrationEnabled,
        .notifyOnCreate = s.notifyOnCreate,
        .notifyOnUpdate = s.notifyOnUpdate,
        .notifyOnCancel = s.notifyOnCancel,
    };
    // Disabled templates are copied too, with their flag; filtering is left to the reader.
    for (const auto &t : s.messageTemplates)
        ui.messageTemplates.append({t.id, t.title, t.message, t.enabled});
    return ui;
}

} // namespace reservations
