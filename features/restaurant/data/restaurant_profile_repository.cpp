/*
 * Reads and writes one restaurant's profile across two documents. On the way in, each listener
 * event becomes a profile: from the restaurant document when it holds one, otherwise from a single
 * read of the settings document, otherwise from the defaults. On the way out, save() turns the
 * profile into one map, derives the shared copy from it and merges both documents in turn,
 * remembering a refusal of the first until the second is known.
 */
#include "restaurant_profile_repository.h"

#include "core/session/cache_fallback_read.h"
#include "core/session/serial_stream.h"

#include "platform/docdb/document_path.h"

#include <array>

namespace restaurant {

namespace {

// The profile keys copied to the top level of the restaurant document; legal and
// billing keys stay in the nested map and the settings document.
const std::array sharedKeys = {
    "name",         "tradeName",    "legalName",    "logoUrl",           "address",          "addressLine1",
    "addressLine2", "postalCode",   "city",         "country",           "phone",            "email",
    "billingPhone", "billingEmail", "openingHours", "currency",          "timezone",         "locale",
    "businessType", "enabledSalesModes", "defaultVatOnSite", "defaultVatTakeaway", "capacity", "managerContactName",
};

} // namespace

RestaurantProfileRepository::RestaurantProfileRepository(std::shared_ptr<docdb::DocumentStore> store,
                                                         QString restaurantId)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId))
{
}

QString RestaurantProfileRepository::restaurantPath() const
{
    return docdb::paths::child(QStringLiteral("restaurants"), m_restaurantId);
}

QString RestaurantProfileRepository::settingsPath() const
{
    return restaurantPath() + QStringLiteral("/settings/restaurant_profile");
}

// Tells a restaurant document that carries a profile from one that holds only other data. A nested
// map is enough, even an empty one; failing that, one non-null key of the list is enough, and an
// empty text counts as non-null. Otherwise the settings document is read.
bool RestaurantProfileRepository::hasSharedProfile(const docdb::Map &data)
{
    if (data.isEmpty())
        return false;
    if (data.value(QStringLiteral("restaurantProfile")).isMap())
        return true;
    for (const char *key : {"name", "tradeName", "address", "addressLine1", "phone", "email"}) {
        if (!data.value(QString::fromLatin1(key)).isNull())
            return true;
    }
    return false;
}

state::Stream<RestaurantProfile> RestaurantProfileRepository::watch() const
{
    const auto store = m_store;
    const QString path = restaurantPath();
    // Snapshots and listener errors share one event type, so an error keeps its place behind the
    // snapshots that came before it instead of overtaking a profile still being read.
    core::EventSource<SnapshotEvent> events = [store, path](std::function<void(const SnapshotEvent &)> onEvent) {
        return store->listenDocument(
            path, docdb::ListenOptions{.includeMetadataChanges = true},
            [onEvent](const docdb::DocumentSnapshot &snapshot) { onEvent(SnapshotEvent{snapshot, {}}); },
            [onEvent](const docdb::CloudError &error) {
                onEvent(SnapshotEvent{{}, std::make_shared<docdb::CloudError>(error)});
            });
    };
    // A copy, so that a pending fall-back read keeps the store alive after a rebuild.
    const RestaurantProfileRepository self = *this;
    return core::serialMap<SnapshotEvent, RestaurantProfile>(
        events, [self](SnapshotEvent event) { return self.profileFromEvent(std::move(event)); });
}

QCoro::Task<RestaurantProfile> RestaurantProfileRepository::profileFromEvent(SnapshotEvent event) const
{
    // A failed listener is passed on in its place in the sequence.
    if (event.error)
        throw *event.error;
    // Existence is tested as well as content: a missing restaurant document leads to the settings
    // read, not to an error.
    if (event.snapshot.exists && hasSharedProfile(event.snapshot.data))
        co_return RestaurantProfile::fromMap(event.snapshot.data);
    co_return co_await readSettingsProfile();
}

QCoro::Task<RestaurantProfile> RestaurantProfileRepository::readSettingsProfile() const
{
    std::optional<docdb::DocumentSnapshot> settings;
    // Only the read is inside the try. A std::invalid_argument from fromMap below still leaves the
    // task and reaches the listener.
    try {
        settings = co_await core::readWithCacheFallback(*m_store, settingsPath());
    } catch (const docdb::CloudError &) {
        // Reading never fails for cloud reasons: the profile falls back to the defaults.
    }
    if (!settings)
        co_return RestaurantProfile::defaults();
    co_return RestaurantProfile::fromMap(settings->data);
}

// The same values go in twice, nested and at the top level. fromMap lets top-level keys win over
// nested ones, so writing only the nested map would leave old top-level values in force.
docdb::Map RestaurantProfileRepository::sharedRestaurantData(const docdb::Map &profileMap) const
{
    docdb::Map nested = profileMap;
    // Replaces the local time text that toMap() put under the same key.
    nested.insert(QStringLiteral("updatedAt"), docdb::Value::serverTimestamp());
    docdb::Map data{
        {QStringLiteral("restaurantId"), m_restaurantId},
        {QStringLiteral("restaurantProfile"), nested},
        {QStringLiteral("updatedAt"), docdb::Value::serverTimestamp()},
    };
    // Every key of the list must also be written by RestaurantProfile::toMap(), as the value is
    // looked up there.
    for (const char *key : sharedKeys)
        data.insert(QString::fromLatin1(key), profileMap.value(QString::fromLatin1(key)));
    return data;
}

QString RestaurantProfileRepository::formatError(const docdb::CloudError &error)
{
    QString message = error.message();
    // The pair goes first, so that a Windows line end becomes one space and not two.
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    message.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (message.isEmpty())
        message = QStringLiteral("sans message");
    return error.code() + QStringLiteral(" (") + message + QLatin1Char(')');
}

// The profile is taken by value, so the coroutine owns it while suspended. Both writes use the one
// map made at the start and therefore hold the same profile.
QCoro::Task<void> RestaurantProfileRepository::save(RestaurantProfile profile) const
{
    const docdb::Map map = profile.toMap();
    std::optional<docdb::CloudError> sharedRefused;
    try {
        const docdb::Map shared = sharedRestaurantData(map);
        co_await m_store->merge(restaurantPath(), shared);
    } catch (const docdb::CloudError &error) {
        // Any other failure ends the save here, before the settings document is touched.
        if (error.code() != docdb::codes::permissionDenied)
            throw;
        // Only noted here: C++ forbids co_await inside a catch handler, so the second write has to
        // follow outside it.
        sharedRefused = error;
    }
    try {
        co_await m_store->merge(settingsPath(), map);
    } catch (const docdb::CloudError &error) {
        // The shared copy was written and stays written; the caller gets the settings error
        // unchanged.
        if (!sharedRefused)
            throw;
        // Both writes failed: the code is that of the settings error, and the message tells both,
        // each as "code (message)".
        throw docdb::CloudError::store(error.code(),
                                       QStringLiteral("Enregistrement restaurant impossible. restaurants/")
                                           + m_restaurantId + QStringLiteral(" => ") + formatError(*sharedRefused)
                                           + QStringLiteral(" ; settings/restaurant_profile => ")
                                           + formatError(error));
    }
}

} // namespace restaurant
