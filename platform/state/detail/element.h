#pragma once

#include "platform/docdb/listener_registration.h"
#include "platform/state/async_value.h"
#include "platform/state/stream.h"

#include <QtGlobal>

#include <concepts>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace state {

class ProviderBase;
class ProviderContainer;
class Ref;

namespace detail {

class ElementBase;

// What a Ref points at; it goes inactive when its build is torn down.
struct RefState {
    ElementBase *element = nullptr;
    bool active = true;
};

// The state of one provider inside one container: its value, the providers it
// watched while it was built (with the version it saw), the ones watching it,
// its listeners and dispose hooks.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    // Check: a provider it depends on may have changed; Dirty: one did.
    enum class Status { Unbuilt, Clean, Check, Dirty };

    ElementBase(ProviderContainer &container, const ProviderBase &provider)
        : container(container), provider(provider)
    {
    }
    virtual ~ElementBase() = default;
    ElementBase(const ElementBase &) = delete;
    ElementBase &operator=(const ElementBase &) = delete;

    // Runs the create function; true when the value differs from the previous one.
    virtual bool build(Ref &ref) = 0;
    // Stops the value source (stream subscription) ahead of the dispose hooks.
    virtual void cancelSource() {}
    // Drops the value when the element is disposed.
    virtual void clearValue() = 0;
    virtual bool hasValue() const = 0;

    // Called by a source after it stored a new value outside a build.
    void sourceChanged();

    ProviderContainer &container;
    const ProviderBase &provider;
    Status status = Status::Unbuilt;
    bool building = false;
    bool notifyPending = false;
    quint64 version = 0;
    quint64 buildSequence = 0;
    std::vector<std::pair<ElementBase *, quint64>> dependencies;
    std::vector<ElementBase *> dependants;
    std::vector<std::function<void()>> disposeHooks;
    std::map<quint64, std::function<void()>> listeners;
    quint64 nextListenerId = 1;
    std::shared_ptr<RefState> ref;
};

template <typename T>
bool sameValue(const T &a, const T &b)
{
    if constexpr (std::equality_comparable<T>)
        return a == b;
    else
        return false;
}

template <typename T>
class ValueElement final : public ElementBase {
public:
    using Create = std::function<T(Ref &)>;
    using ReadType = T;

    ValueElement(ProviderContainer &container, const ProviderBase &provider, Create create)
        : ElementBase(container, provider), create(std::move(create))
    {
    }

    bool build(Ref &ref) override
    {
        std::optional<T> previous = std::move(m_value);
        m_value.reset();
        m_error = nullptr;
        try {
            m_value.emplace(create(ref));
        } catch (...) {
            m_error = std::current_exception();
        }
        return !previous || !m_value || !sameValue(*previous, *m_value);
    }
    void clearValue() override
    {
        m_value.reset();
        m_error = nullptr;
    }
    bool hasValue() const override { return m_value.has_value(); }

    T get() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return *m_value;
    }

    Create create;

private:
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

// Element of stream and future providers: loading until the source pushes.
template <typename T>
class AsyncElement final : public ElementBase {
public:
    using Create = std::function<Stream<T>(Ref &)>;
    using ReadType = AsyncValue<T>;

    AsyncElement(ProviderContainer &container, const ProviderBase &provider, Create create)
        : ElementBase(container, provider), create(std::move(create))
    {
    }

    bool build(Ref &ref) override
    {
        const AsyncValue<T> previous = m_value;
        m_value = AsyncValue<T>::loading();
        const quint64 generation = ++m_generation;
        std::weak_ptr<AsyncElement> self = std::static_pointer_cast<AsyncElement>(shared_from_this());
        try {
            const Stream<T> stream = create(ref);
            m_subscription = stream.listen(
                [self, generation](const T &value) {
                    if (auto element = self.lock())
                        element->receive(generation, AsyncValue<T>::data(value));
                },
                [self, generation](std::exception_ptr error) {
                    if (auto element = self.lock())
                        element->receive(generation, AsyncValue<T>::error(error));
                });
        } catch (...) {
            m_value = AsyncValue<T>::error(std::current_exception());
        }
        return !previous.sameAs(m_value);
    }
    void cancelSource() override
    {
        ++m_generation;
        m_subscription.remove();
    }
    void clearValue() override { m_value = AsyncValue<T>::loading(); }
    bool hasValue() const override { return true; }

    AsyncValue<T> get() const { return m_value; }

    Create create;

private:
    void receive(quint64 generation, AsyncValue<T> value)
    {
        if (generation != m_generation)
            return;
        if (m_value.sameAs(value))
            return;
        m_value = std::move(value);
        if (!building)
            sourceChanged();
    }

    AsyncValue<T> m_value;
    quint64 m_generation = 0;
    docdb::ListenerRegistration m_subscription;
};

} // namespace detail
} // namespace state
