#pragma once

#include "features/restaurant/domain/restaurant_profile.h"

#include "platform/docdb/document_store.h"
#include "platform/state/stream.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace restaurant {

// The profile lives twice: a shared copy in restaurants/{id}, readable by every
// member, and the settings document restaurants/{id}/settings/restaurant_profile.
// Reading prefers the shared copy; saving writes both.
class RestaurantProfileRepository {
public:
    RestaurantProfileRepository(std::shared_ptr<docdb::DocumentStore> store, QString restaurantId);

    const QString &restaurantId() const { return m_restaurantId; }

    // One profile per snapshot of the restaurant document (metadata changes included),
    // in snapshot order. Cloud failures of reads fall back to the cache, then to the
    // defaults; other failures, and a failure of the listener itself, reach the listener.
    state::Stream<RestaurantProfile> watch() const;

    // Merges the shared copy, then the settings document. A refused shared copy
    // ("permission-denied") does not fail the save when the settings document is written.
    QCoro::Task<void> save(RestaurantProfile profile) const;

private:
    struct SnapshotEvent {
        docdb::DocumentSnapshot snapshot;
        std::shared_ptr<const docdb::CloudError> error;
    };

    static bool hasSharedProfile(const docdb::Map &data);
    static QString formatError(const docdb::CloudError &error);
    QCoro::Task<RestaurantProfile> profileFromEvent(SnapshotEvent event) const;
    QCoro::Task<RestaurantProfile> readSettingsProfile() const;
    docdb::Map sharedRestaurantData(const docdb::Map &profileMap) const;
    QString restaurantPath() const;
    QString settingsPath() const;

    std::shared_ptr<docdb::DocumentStore> m_store;
    QString m_restaurantId;
};

} // namespace restaurant
