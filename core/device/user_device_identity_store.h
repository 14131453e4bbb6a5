#pragma once

#include "core/async/single_flight.h"
#include "platform/kvstore/key_value_store.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace core {

// The device id by which the account device lease recognises this installation,
// kept in the box "user_device_identity_v1"; made once, never changed.
class UserDeviceIdentityStore {
public:
    using UuidGenerator = std::function<QString()>;

    static inline const QString boxName = QStringLiteral("user_device_identity_v1");

    explicit UserDeviceIdentityStore(std::shared_ptr<kvstore::KeyValueStore> store, UuidGenerator newUuid = {});

    // The stored id, trimmed, or a new one stored first. Callers ask one at a time;
    // only the opening of the box is shared. Fails with the local store's error.
    QCoro::Task<QString> getOrCreateDeviceId();

private:
    struct State {
        std::shared_ptr<kvstore::KeyValueStore> store;
        std::shared_ptr<kvstore::Box> box;
        SingleFlight<int, std::shared_ptr<kvstore::Box>> pendingOpen;
    };
    QCoro::Task<std::shared_ptr<kvstore::Box>> openBox();

    std::shared_ptr<State> m_state;
    UuidGenerator m_newUuid;
    QString m_cachedId;
};

} // namespace core
