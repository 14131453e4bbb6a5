#include "user_device_identity_store.h"

#include "device_id.h"

namespace core {

UserDeviceIdentityStore::UserDeviceIdentityStore(std::shared_ptr<kvstore::KeyValueStore> store, UuidGenerator newUuid)
    : m_state(std::make_shared<State>(State{std::move(store), nullptr, {}})),
      m_newUuid(newUuid ? std::move(newUuid) : UuidGenerator(newDeviceUuid))
{
}

QCoro::Task<QString> UserDeviceIdentityStore::getOrCreateDeviceId()
{
    if (!m_cachedId.trimmed().isEmpty())
        co_return QString(m_cachedId); // a copy: QCoro moves from an lvalue it returns
    const std::shared_ptr<kvstore::Box> box = co_await openBox();
    QString id = box->get(deviceIdKey).toString().trimmed();
    if (id.isEmpty()) {
        id = m_newUuid();
        co_await box->put(deviceIdKey, id);
    }
    m_cachedId = id;
    co_return id;
}

QCoro::Task<std::shared_ptr<kvstore::Box>> UserDeviceIdentityStore::openBox()
{
    if (m_state->box)
        co_return std::shared_ptr<kvstore::Box>(m_state->box); // a copy, or QCoro would move it out
    const auto state = m_state;
    // Named locals: g++ 12 miscompiles temporaries built inside a co_await expression.
    SingleFlight<int, std::shared_ptr<kvstore::Box>>::Operation operation =
        [state]() -> QCoro::Task<std::shared_ptr<kvstore::Box>> {
        auto box = co_await state->store->openBox(boxName);
        state->box = box;
        co_return box;
    };
    auto shared = state->pendingOpen.run(0, std::move(operation));
    co_return co_await std::move(shared);
}

} // namespace core
