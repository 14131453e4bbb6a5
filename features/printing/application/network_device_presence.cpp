/*
 * Turns a stored presence map into a NetworkDevicePresence, refusing a wrongly typed build number
 * or model before it fills the record and letting an unusable time fall back to the epoch.
 */
#include "network_device_presence.h"

#include "features/orders/domain/stored_type_error.h"

namespace printing {

namespace {

Instant readUpdatedAt(const docdb::Value &value)
{
    // Of the accepted forms only an ISO text can fail to parse; it then ends at the epoch like any
    // other type, and isAlive reads that as long silent.
    if (value.isTimestamp())
        return value.toTimestamp();
    if (value.isString())
        return parseIsoInstant(value.toString()).value_or(Instant{});
    return Instant{};
}

} // namespace

NetworkDevicePresence NetworkDevicePresence::fromMap(const docdb::Map &map)
{
    const docdb::Value build = map.value(QStringLiteral("appBuildNumber"));
    if (!build.isNull() && !build.isNumber())
        throw orders::StoredTypeError(QStringLiteral("appBuildNumber"));
    // The model is checked but not kept, as the record has no field for it.
    const docdb::Value model = map.value(QStringLiteral("embeddedModel"));
    if (!model.isNull() && !model.isString())
        throw orders::StoredTypeError(QStringLiteral("embeddedModel"));
    NetworkDevicePresence presence;
    presence.deviceId = map.value(QStringLiteral("deviceId")).toText();
    presence.deviceLabel = map.value(QStringLiteral("deviceLabel")).toText();
    presence.userName = map.value(QStringLiteral("userName")).toText();
    presence.appVersionName = map.value(QStringLiteral("appVersionName")).toText();
    presence.updatedAt = readUpdatedAt(map.value(QStringLiteral("updatedAt")));
    // A missing build number reads as 0.
    presence.appBuildNumber = build.isNull() ? 0 : int(build.asNumber().value_or(0));
    return presence;
}

} // namespace printing
