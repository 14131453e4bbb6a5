#pragma once

#include "core/async/single_flight.h"
#include "platform/kvstore/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace core {

// The installation's device id used by printing and device presence: a UUID made
// on first request in the box "room_order_meta_v1", then the same for good.
class LocalDeviceIdStore {
public:
    using BoxOpener = std::function<QCoro::Task<std::shared_ptr<kvstore::Box>>()>;

    static inline const QString boxName = QStringLiteral("room_order_meta_v1");

    explicit LocalDeviceIdStore(BoxOpener openBox);
    // Opens "room_order_meta_v1" of the store on first use.
    explicit LocalDeviceIdStore(std::shared_ptr<kvstore::KeyValueStore> store);

    // Concurrent callers share one read-or-create; a failure is retried by the next call.
    // Fails with the local store's error when the box cannot be opened or written.
    QCoro::Task<QString> getOrCreateDeviceId();

private:
    struct State {
        BoxOpener openBox;
        std::optional<QString> cachedId;
        SingleFlight<int, QString> pendingRead;
    };
    static QCoro::Task<QString> readOrCreate(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

} // namespace core
