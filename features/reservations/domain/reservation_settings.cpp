/*
 * Converts the reservation settings between their struct and the nested map that is stored, and
 * derives changed copies. fromMap starts from the member defaults and overwrites them key by key,
 * with the button, notification and kitchen flags grouped in sub-maps; toMap rebuilds the same
 * nesting. Reading tolerates missing keys and odd list entries but throws when a list is stored as
 * another type. A new setting has to be added in fromMap, toMap and copyWith alike, or it is lost
 * on one of these paths.
 */
#include "reservation_settings.h"

#include "core/format/copy_fields.h"
#include "core/format/iso_date_time.h"
#include "platform/docdb/field_readers.h"

#include <stdexcept>

namespace reservations {

using docdb::fields::isTrue;
using docdb::fields::text;
using docdb::fields::trueUnlessFalse;

namespace {

// Feeds the three groups of fromMap, whose flags are then read from the returned map like
// top-level ones.
docdb::Map subMap(const docdb::Map &map, const QString &key)
{
    return map.value(key).toMap();
}

// Missing gives an empty list; another type than an array cannot be read.
docdb::Array mapEntries(const docdb::Map &map, const QString &key)
{
    const docdb::Value value = map.value(key);
    // Null is tested before the type, because a missing key must not be reported as unreadable.
    if (value.isNull())
        return {};
    if (!value.isArray())
        throw std::invalid_argument(QStringLiteral("Réglages de réservation illisibles : %1 n'est pas une liste.")
                                        .arg(key)
                                        .toStdString());
    docdb::Array maps;
    for (const auto &entry : value.toArray()) {
        // Entries that are not maps are skipped, so one odd entry does not cost the rest of the
        // list: of [map, 5, map], two remain.
        if (entry.isMap())
            maps.append(entry);
    }
    return maps;
}

} // namespace

ReservationSettings ReservationSettings::fromMap(const docdb::Map &map)
{
    // An empty map takes the shortcut to the defaults, without reading field by field.
    if (map.isEmpty())
        return defaults();
    const docdb::Map actions = subMap(map, QStringLiteral("actions"));
    const docdb::Map notifications = subMap(map, QStringLiteral("notifications"));
    const docdb::Map kitchen = subMap(map, QStringLiteral("kitchenPrint"));
    // Starts with the member defaults, including the two built-in message templates.
    ReservationSettings s;
    s.displayPhone = trueUnlessFalse(map, QStringLiteral("displayPhone"));
    s.displayReservationSource = isTrue(map, QStringLiteral("displayReservationSource"));
    s.showCustomFields = trueUnlessFalse(map, QStringLiteral("showCustomFields"));
    for (const auto &entry : mapEntries(map, QStringLiteral("customFields")))
        s.customFields.append(ReservationCustomField::fromMap(entry.toMap()));
    s.enableCallButton = isTrue(actions, QStringLiteral("call"));
    s.enableSmsButton = isTrue(actions, QStringLiteral("sms"));
    s.enableBackButton = isTrue(actions, QStringLiteral("back"));
    s.enableEditButton = isTrue(actions, QStringLiteral("edit"));
    s.autoMessagesEnabled = trueUnlessFalse(map, QStringLiteral("autoMessagesEnabled"));
    // Three cases follow. A missing value or an empty array keeps the built-in templates, a filled
    // array replaces them, and another type makes mapEntries throw.
    const docdb::Value storedTemplates = map.value(QStringLiteral("messageTemplates"));
    if (!(storedTemplates.isArray() && storedTemplates.toArray().isEmpty())) {
        const docdb::Array templates = mapEntries(map, QStringLiteral("messageTemplates"));
        // A missing value also reaches this point, since null is not an array; this test keeps its
        // empty result from wiping the defaults.
        if (!storedTemplates.isNull()) {
            // The defaults are already in the list, so without this the stored templates would be
            // appended after them. An array holding no map at all therefore ends as an empty list.
            s.messageTemplates.clear();
            for (const auto &entry : templates)
                s.messageTemplates.append(ReservationMessageTemplate::fromMap(entry.toMap()));
        }
    }
    s.pushNotificationsEnabled = trueUnlessFalse(notifications, QStringLiteral("push"));
    s.notificationSoundEnabled = trueUnlessFalse(notifications, QStringLiteral("sound"));
    s.notificationVibrationEnabled = trueUnlessFalse(notifications, QStringLiteral("vibration"));
    s.notifyOnCreate = trueUnlessFalse(notifications, QStringLiteral("onCreate"));
    s.notifyOnUpdate = trueUnlessFalse(notifications, QStringLiteral("onUpdate"));
    s.notifyOnCancel = trueUnlessFalse(notifications, QStringLiteral("onCancel"));
    s.kitchenAutoPrintMidiEnabled = trueUnlessFalse(kitchen, QStringLiteral("autoMidiEnabled"));
    // The fallback times here and below repeat the member defaults in the header; change both
    // together.
    s.kitchenAutoPrintMidiTime = text(kitchen, QStringLiteral("autoMidiTime"), QStringLiteral("11:30"));
    s.kitchenAutoPrintSoirEnabled = trueUnlessFalse(kitchen, QStringLiteral("autoSoirEnabled"));
    s.kitchenAutoPrintSoirTime = text(kitchen, QStringLiteral("autoSoirTime"), QStringLiteral("18:00"));
    return s;
}

// The time comes from the caller, so the result depends only on the settings and that argument.
// fromMap does not read updatedAt back, so it takes no part in comparing settings.
docdb::Map ReservationSettings::toMap(const QDateTime &localNow) const
{
    // Both lists are turned into arrays of maps first, in their current order, which fromMap
    // preserves when reading.
    docdb::Array fields;
    for (const auto &field : customFields)
        fields.append(field.toMap());
    docdb::Array templates;
    for (const auto &messageTemplate : messageTemplates)
        templates.append(messageTemplate.toMap());
    // The keys and their nesting must match fromMap: a flag written at another level would be read
    // as missing and fall back to its default.
    return {
        {QStringLiteral("displayPhone"), displayPhone},
        {QStringLiteral("displayReservationSource"), displayReservationSource},
        {QStringLiteral("showCustomFields"), showCustomFields},
        {QStringLiteral("customFields"), fields},
        {QStringLiteral("actions"),
         docdb::Map{{QStringLiteral("call"), enableCallButton},
                    {QStringLiteral("sms"), enableSmsButton},
                    {QStringLiteral("back"), enableBackButton},
                    {QStringLiteral("edit"), enableEditButton}}},
        {QStringLiteral("autoMessagesEnabled"), autoMessagesEnabled},
        {QStringLiteral("messageTemplates"), templates},
        {QStringLiteral("notifications"),
         docdb::Map{{QStringLiteral("push"), pushNotificationsEnabled},
                    {QStringLiteral("sound"), notificationSoundEnabled},
                    {QStringLiteral("vibration"), notificationVibrationEnabled},
                    {QStringLiteral("onCreate"), notifyOnCreate},
                    {QStringLiteral("onUpdate"), notifyOnUpdate},
                    {QStringLiteral("onCancel"), notifyOnCancel}}},
        {QStringLiteral("kitchenPrint"),
         docdb::Map{{QStringLiteral("autoMidiEnabled"), kitchenAutoPrintMidiEnabled},
                    {QStringLiteral("autoMidiTime"), kitchenAutoPrintMidiTime},
                    {QStringLiteral("autoSoirEnabled"), kitchenAutoPrintSoirEnabled},
                    {QStringLiteral("autoSoirTime"), kitchenAutoPrintSoirTime}}},
        {QStringLiteral("updatedAt"), core::toLocalIsoText(localNow)},
    };
}

// Works on a copy and leaves this object untouched, so the caller can compare the old and new
// settings with ==.
ReservationSettings ReservationSettings::copyWith(const Changes &c) const
{
    using core::copying::assignIfGiven;
    ReservationSettings s = *this;
    // One line per member of Changes; a member without its line here would be accepted from the
    // caller and silently ignored.
    assignIfGiven(s.displayPhone, c.displayPhone);
    assignIfGiven(s.displayReservationSource, c.displayReservationSource);
    assignIfGiven(s.showCustomFields, c.showCustomFields);
    assignIfGiven(s.customFields, c.customFields);
    assignIfGiven(s.enableCallButton, c.enableCallButton);
    assignIfGiven(s.enableSmsButton, c.enableSmsButton);
    assignIfGiven(s.enableBackButton, c.enableBackButton);
    assignIfGiven(s.enableEditButton, c.enableEditButton);
    assignIfGiven(s.autoMessagesEnabled, c.autoMessagesEnabled);
    assignIfGiven(s.messageTemplates, c.messageTemplates);
    assignIfGiven(s.pushNotificationsEnabled, c.pushNotificationsEnabled);
    assignIfGiven(s.notificationSoundEnabled, c.notificationSoundEnabled);
    assignIfGiven(s.notificationVibrationEnabled, c.notificationVibrationEnabled);
    assignIfGiven(s.notifyOnCreate, c.notifyOnCreate);
    assignIfGiven(s.notifyOnUpdate, c.notifyOnUpdate);
    assignIfGiven(s.notifyOnCancel, c.notifyOnCancel);
    assignIfGiven(s.kitchenAutoPrintMidiEnabled, c.kitchenAutoPrintMidiEnabled);
    assignIfGiven(s.kitchenAutoPrintMidiTime, c.kitchenAutoPrintMidiTime);
    assignIfGiven(s.kitchenAutoPrintSoirEnabled, c.kitchenAutoPrintSoirEnabled);
    assignIfGiven(s.kitchenAutoPrintSoirTime, c.kitchenAutoPrintSoirTime);
    return s;
}

} // namespace reservations
