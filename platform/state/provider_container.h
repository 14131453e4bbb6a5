#pragma once

#include "platform/state/detail/element.h"
#include "platform/state/family.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"
#include "platform/state/subscription.h"

#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace state {

// Holds the state of every provider read through it. Single-threaded (UI thread).
// A provider whose value changes (equal values do not count) notifies its
// listeners once the change has spread; providers that watch it are rebuilt at
// once when someone listens to them, and disposed to be rebuilt on the next read
// otherwise. Everything is disposed when the container is destroyed, dependants
// before what they depend on.
class ProviderContainer {
public:
    ProviderContainer() = default;
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    // Builds the provider if needed. A value provider whose create threw rethrows here.
    template <typename P>
    typename P::Element::ReadType read(const P &provider)
    {
        BatchScope batch(*this);
        auto &element = elementFor(provider);
        ensureFresh(element);
        return element.get();
    }

    template <typename P>
    Subscription listen(const P &provider, std::function<void(const typename P::Element::ReadType &)> callback,
                        bool fireImmediately = false)
    {
        BatchScope batch(*this);
        auto &element = elementFor(provider);
        ensureFresh(element);
        std::weak_ptr<detail::ElementBase> weak = element.shared_from_this();
        const quint64 id = element.nextListenerId++;
        element.listeners[id] = [weak, callback] {
            const auto locked = weak.lock();
            if (!locked || !locked->hasValue())
                return;
            const auto value = static_cast<typename P::Element &>(*locked).get();
            callback(value);
        };
        if (fireImmediately && element.hasValue())
            callback(element.get());
        return Subscription(weak, id);
    }

    // Rebuilds the provider (at once when it is listened to, else on its next read).
    void invalidate(const ProviderBase &provider);

    // Overrides, for tests; an override given after the provider was built rebuilds it.
    template <typename P>
    void overrideWith(const P &provider, typename P::Create create)
    {
        m_overrides[&provider] = create;
        if (auto found = m_elements.find(&provider); found != m_elements.end()) {
            static_cast<typename P::Element &>(*found->second).create = P::toElement(std::move(create));
            invalidate(provider);
        }
    }
    template <typename P>
    void overrideWithValue(const P &provider, typename P::Value value)
    {
        overrideWith(provider, P::constant(std::move(value)));
    }
    // Overrides every member of a family built from now on.
    template <typename P, typename Arg>
    void overrideWith(const Family<P, Arg> &family, typename Family<P, Arg>::Create create)
    {
        m_familyOverrides[&family] = std::move(create);
    }

    // Stops a provider that nobody listens to and no provider watches (a live query a closed
    // screen left behind): its value goes, and its next read builds it again.
    void release(const ProviderBase &provider);

    // Whether the provider currently holds a built value in this container.
    bool isBuilt(const ProviderBase &provider) const;

private:
    friend class Ref;
    friend class detail::ElementBase;

    struct BatchScope {
        explicit BatchScope(ProviderContainer &container) : container(container) { ++container.m_batchDepth; }
        ~BatchScope() { container.endBatch(); }
        ProviderContainer &container;
    };

    template <typename P>
    typename P::Element &elementFor(const P &provider)
    {
        if (m_disposing)
            throw std::logic_error("ProviderContainer used while it is being destroyed");
        if (auto found = m_elements.find(&provider); found != m_elements.end())
            return static_cast<typename P::Element &>(*found->second);
        auto element = std::make_shared<typename P::Element>(*this, provider, P::toElement(createFor(provider)));
        m_elements.emplace(&provider, element);
        return *element;
    }

    template <typename P>
    typename P::Create createFor(const P &provider) const
    {
        if (auto found = m_overrides.find(&provider); found != m_overrides.end())
            return std::any_cast<typename P::Create>(found->second);
        if (provider.m_family) {
            if (auto found = m_familyOverrides.find(provider.m_family); found != m_familyOverrides.end())
                return std::any_cast<typename P::Create>(provider.m_bindFamilyOverride(found->second));
        }
        return provider.create();
    }

    void ensureFresh(detail::ElementBase &element);
    void rebuild(detail::ElementBase &element);
    void teardown(detail::ElementBase &element);
    void dispose(detail::ElementBase &element);
    void onSourceChanged(detail::ElementBase &element);
    void refreshFrom(detail::ElementBase &start, bool startIsStale);
    void queueNotification(detail::ElementBase &element);
    void invalidateElement(detail::ElementBase &element);
    void addDependency(detail::ElementBase &dependant, detail::ElementBase &dependency);
    void runDeferred();
    void endBatch();

    std::unordered_map<const ProviderBase *, std::shared_ptr<detail::ElementBase>> m_elements;
    std::unordered_map<const ProviderBase *, std::any> m_overrides;
    std::unordered_map<const void *, std::any> m_familyOverrides;
    std::deque<std::weak_ptr<detail::ElementBase>> m_notifyQueue;
    // Changes that arrive while a provider is being built wait until the build ends.
    std::vector<std::function<void()>> m_deferred;
    int m_batchDepth = 0;
    int m_buildDepth = 0;
    bool m_flushing = false;
    bool m_disposing = false;
    quint64 m_buildSequence = 0;
};

template <typename P>
typename P::Element::ReadType Ref::watch(const P &provider)
{
    auto &self = element();
    if (!self.building)
        throw std::logic_error("Ref::watch called outside the create function");
    auto &container = self.container;
    auto &dependency = container.elementFor(provider);
    container.ensureFresh(dependency);
    container.addDependency(self, dependency);
    return dependency.get();
}

template <typename P>
typename P::Element::ReadType Ref::read(const P &provider)
{
    return element().container.read(provider);
}

template <typename P>
void Ref::listen(const P &provider, std::function<void(const typename P::Element::ReadType &)> callback)
{
    auto subscription = std::make_shared<Subscription>(element().container.listen(provider, std::move(callback)));
    onDispose([subscription] { subscription->close(); });
}

} // namespace state
