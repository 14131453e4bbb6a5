/*
 * Answers from memory once the id is known; until then, concurrent calls share one flight that
 * opens the box and reads or creates the id. The cache and the flight sit in a state the
 * coroutines hold, so a read can end after this object is gone.
 */
#include "local_device_id_store.h"

#include "device_id.h"

namespace core {

LocalDeviceIdStore::LocalDeviceIdStore(BoxOpener openBox)
    : m_state(std::make_shared<State>(State{std::move(openBox), std::nullopt, {}}))
{
}

LocalDeviceIdStore::LocalDeviceIdStore(std::shared_ptr<kvstore::KeyValueStore> store)
    : LocalDeviceIdStore([store]() { return store->openBox(boxName); })
{
}

QCoro::Task<QString> LocalDeviceIdStore::getOrCreateDeviceId()
{
    if (m_state->cachedId)
        co_return QString(*m_state->cachedId); // a copy: QCoro moves from an lvalue it returns
    const auto state = m_state;
    // Named locals: g++ 12 miscompiles temporaries built inside a co_await expression.
    SingleFlight<int, QString>::Operation operation = [state]() { return readOrCreate(state); };
    auto shared = state->pendingRead.run(0, std::move(operation));
    co_return co_await std::move(shared);
}

QCoro::Task<QString> LocalDeviceIdStore::readOrCreate(std::shared_ptr<State> state)
{
    const std::shared_ptr<kvstore::Box> box = co_await state->openBox();
    QString id = box->get(deviceIdKey).toString();
    if (id.trimmed().isEmpty()) {
        id = newDeviceUuid();
        co_await box->put(deviceIdKey, id);
    }
    // Reached only once a new id is stored: a failed put leaves the cache empty.
    state->cachedId = id;
    co_return id;
}

} // namespace core
