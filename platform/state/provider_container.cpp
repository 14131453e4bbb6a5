/*
 * Keeps built provider values in step with what they watch. A change marks the built elements
 * downstream as Check, then those that someone listens to, directly or not, are brought up to date
 * and the others are disposed. A Check element is rebuilt only if a dependency's version differs
 * from the one it saw, so a rebuild that gives an equal value stops the spread. Changes arriving
 * during a build wait in m_deferred until the outermost build ends, and listener calls wait in
 * m_notifyQueue until the outermost batch ends.
 */
#include "provider_container.h"

#include <QDebug>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace state {

using detail::ElementBase;
using Status = ElementBase::Status;

void ElementBase::sourceChanged()
{
    container.onSourceChanged(*this);
}

ProviderContainer::~ProviderContainer()
{
    // From here on elementFor throws, source pushes are ignored and endBatch calls no listener, so
    // dispose hooks cannot start new builds through read().
    m_disposing = true;
    m_deferred.clear();
    m_notifyQueue.clear();
    std::vector<ElementBase *> order;
    order.reserve(m_elements.size());
    for (const auto &entry : m_elements)
        order.push_back(entry.second.get());
    // Latest builds first; dependants go before what they watch.
    std::sort(order.begin(), order.end(),
              [](const ElementBase *a, const ElementBase *b) { return a->buildSequence > b->buildSequence; });
    // Build order alone is not enough: if A (sequence 2) watches B (1) and B is rebuilt to an
    // equal value, B gets 3 while A keeps 2. Following dependants first still disposes A before B.
    std::function<void(ElementBase &)> disposeTree = [&](ElementBase &element) {
        if (element.status == Status::Unbuilt)
            return;
        // A copy, because disposing a dependant erases it from element.dependants.
        const auto dependants = element.dependants;
        for (ElementBase *dependant : dependants)
            disposeTree(*dependant);
        dispose(element);
    };
    for (ElementBase *element : order)
        disposeTree(*element);
    for (ElementBase *element : order)
        element->listeners.clear();
}

// Stays false during a first build, since the status leaves Unbuilt only after build() returns.
bool ProviderContainer::isBuilt(const ProviderBase &provider) const
{
    const auto found = m_elements.find(&provider);
    return found != m_elements.end() && found->second->status != Status::Unbuilt;
}

void ProviderContainer::invalidate(const ProviderBase &provider)
{
    const auto found = m_elements.find(&provider);
    if (found == m_elements.end() || found->second->status == Status::Unbuilt)
        return;
    BatchScope batch(*this);
    invalidateElement(*found->second);
}

void ProviderContainer::release(const ProviderBase &provider)
{
    const auto found = m_elements.find(&provider);
    // During a build an element can look unwatched although it is in use: Ref::watch records the
    // dependant only after ensureFresh returns.
    if (found == m_elements.end() || m_buildDepth > 0 || m_disposing)
        return;
    ElementBase &element = *found->second;
    if (element.listeners.empty() && element.dependants.empty())
        dispose(element);
}

void ProviderContainer::invalidateElement(ElementBase &element)
{
    // A refresh now could tear down an element whose create function is still running. By the time
    // the action runs the element may be disposed, and then its next read builds it anyway.
    if (m_buildDepth > 0) {
        std::weak_ptr<ElementBase> weak = element.weak_from_this();
        m_deferred.push_back([this, weak] {
            if (auto locked = weak.lock(); locked && locked->status != Status::Unbuilt)
                invalidateElement(*locked);
        });
        return;
    }
    refreshFrom(element, true);
}

void ProviderContainer::onSourceChanged(ElementBase &element)
{
    if (m_disposing)
        return;
    BatchScope batch(*this);
    // Raised at once, even if the refresh is deferred: a dependant that saw version 1 then finds 2
    // and rebuilds.
    ++element.version;
    queueNotification(element);
    if (m_buildDepth > 0) {
        std::weak_ptr<ElementBase> weak = element.weak_from_this();
        m_deferred.push_back([this, weak] {
            if (auto locked = weak.lock(); locked && locked->status != Status::Unbuilt)
                refreshFrom(*locked, false);
        });
        return;
    }
    refreshFrom(element, false);
}

// If B and C watch A and D watches both, a visit from A gives D, B, C. That order lets needed be
// computed and elements disposed from the far end, and the reverse (C, B, D) rebuilds D after both
// of its inputs.
void ProviderContainer::refreshFrom(ElementBase &start, bool startIsStale)
{
    // Everything downstream, dependants before the providers they watch.
    std::vector<ElementBase *> downstream;
    std::unordered_set<ElementBase *> seen;
    std::function<void(ElementBase &)> visit = [&](ElementBase &element) {
        for (ElementBase *dependant : element.dependants) {
            if (seen.insert(dependant).second) {
                visit(*dependant);
                downstream.push_back(dependant);
            }
        }
    };
    visit(start);

    if (startIsStale)
        start.status = Status::Dirty;
    // Dirty must not be lowered to Check, which can end in Clean without a rebuild.
    for (ElementBase *element : downstream) {
        if (element->status == Status::Clean)
            element->status = Status::Check;
    }

    // Needed: listened to, directly or through something that watches it.
    std::unordered_map<const ElementBase *, bool> needed;
    auto computeNeeded = [&](ElementBase &element) {
        bool result = !element.listeners.empty();
        for (ElementBase *dependant : element.dependants)
            result = result || needed[dependant];
        needed[&element] = result;
    };
    for (ElementBase *element : downstream)
        computeNeeded(*element);
    computeNeeded(start);

    for (ElementBase *element : downstream) {
        if (!needed[element])
            dispose(*element);
    }
    if (startIsStale && !needed[&start])
        dispose(start);

    // A start that was disposed above is Unbuilt now and waits for its next read.
    if (start.status == Status::Dirty)
        ensureFresh(start);
    for (auto it = downstream.rbegin(); it != downstream.rend(); ++it) {
        if (needed[*it])
            ensureFresh(**it);
    }
}

void ProviderContainer::ensureFresh(ElementBase &element)
{
    // Meeting an element that is still being built means its create function reached itself
    // through the providers it watches.
    if (element.building)
        throw std::logic_error("Provider " + element.provider.name().toStdString() + " depends on itself");
    switch (element.status) {
    case Status::Clean:
        return;
    case Status::Check: {
        const auto dependencies = element.dependencies;
        // Dependencies are checked in the order they were first watched, stopping at the first
        // changed one. The later ones are not refreshed here, since the new build may not watch
        // them again.
        for (const auto &[dependency, seenVersion] : dependencies) {
            ensureFresh(*dependency);
            if (dependency->version != seenVersion) {
                rebuild(element);
                return;
            }
        }
        element.status = Status::Clean;
        return;
    }
    case Status::Dirty:
    case Status::Unbuilt:
        rebuild(element);
        return;
    }
}

void ProviderContainer::rebuild(ElementBase &element)
{
    const bool wasBuilt = element.status != Status::Unbuilt;
    // Teardown leaves the old value in place, so build() can compare it with the new one.
    teardown(element);
    element.ref = std::make_shared<detail::RefState>(detail::RefState{&element, true});
    Ref ref(element.ref);
    ++m_buildDepth;
    element.building = true;
    // An exception from the create function is caught inside build() and stored as the element's
    // error, so the lines below still restore the counters.
    const bool changed = element.build(ref);
    element.building = false;
    --m_buildDepth;
    element.status = Status::Clean;
    element.buildSequence = ++m_buildSequence;
    if (changed) {
        ++element.version;
        // A first build raises the version from 0 to 1 but replaces nothing a listener has seen.
        if (wasBuilt)
            queueNotification(element);
    }
    if (m_buildDepth == 0)
        runDeferred();
}

void ProviderContainer::teardown(ElementBase &element)
{
    if (element.ref) {
        // The Ref goes inactive before the hooks run, so a hook that uses it gets
        // std::logic_error, which is logged below.
        element.ref->active = false;
        element.ref.reset();
    }
    element.cancelSource();
    auto hooks = std::move(element.disposeHooks);
    element.disposeHooks.clear();
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
        try {
            (*it)();
        } catch (const std::exception &error) {
            qWarning() << "Dispose hook of" << element.provider.name() << "failed:" << error.what();
        } catch (...) {
            qWarning() << "Dispose hook of" << element.provider.name() << "failed";
        }
    }
    // Only the links to what this element watches are cut; its own dependants stay recorded.
    for (const auto &dependency : element.dependencies) {
        auto &list = dependency.first->dependants;
        list.erase(std::remove(list.begin(), list.end(), &element), list.end());
    }
    element.dependencies.clear();
}

// The element itself stays in m_elements with its version and listeners, ready to be built again.
void ProviderContainer::dispose(ElementBase &element)
{
    if (element.status == Status::Unbuilt)
        return;
    teardown(element);
    element.clearValue();
    element.status = Status::Unbuilt;
}

void ProviderContainer::addDependency(ElementBase &dependant, ElementBase &dependency)
{
    // Watching the same provider twice keeps one entry with the latest version, so teardown has a
    // single link to remove.
    for (auto &entry : dependant.dependencies) {
        if (entry.first == &dependency) {
            entry.second = dependency.version;
            return;
        }
    }
    dependant.dependencies.emplace_back(&dependency, dependency.version);
    dependency.dependants.push_back(&dependant);
}

void ProviderContainer::queueNotification(ElementBase &element)
{
    // Several changes in one batch give one queue entry, and the listener reads the value current
    // when it runs.
    if (element.listeners.empty() || element.notifyPending)
        return;
    element.notifyPending = true;
    m_notifyQueue.push_back(element.weak_from_this());
}

void ProviderContainer::runDeferred()
{
    while (!m_deferred.empty()) {
        // Actions may defer further ones, so each round works on a list of its own.
        auto actions = std::move(m_deferred);
        m_deferred.clear();
        for (auto &action : actions)
            action();
    }
}

void ProviderContainer::endBatch()
{
    if (--m_batchDepth > 0 || m_flushing || m_disposing)
        return;
    m_flushing = true;
    // Keeps the depth at 1 or more while listeners run: a read() inside one goes to 2 and back to
    // 1 without a nested flush, and what it queues is handled by this loop.
    ++m_batchDepth;
    while (!m_notifyQueue.empty()) {
        const auto element = m_notifyQueue.front().lock();
        m_notifyQueue.pop_front();
        if (!element)
            continue;
        // Cleared before the callbacks, so a change made by one of them can queue this element
        // again.
        element->notifyPending = false;
        // Callbacks may add or close listeners: added ones are not called in this pass, closed
        // ones are skipped by the lookup.
        std::vector<quint64> ids;
        for (const auto &entry : element->listeners)
            ids.push_back(entry.first);
        for (quint64 id : ids) {
            const auto found = element->listeners.find(id);
            if (found == element->listeners.end())
                continue;
            // A copy: the listener may close its own subscription.
            const auto callback = found->second;
            try {
                callback();
            } catch (const std::exception &error) {
                qWarning() << "Listener of" << element->provider.name() << "failed:" << error.what();
            } catch (...) {
                qWarning() << "Listener of" << element->provider.name() << "failed";
            }
        }
    }
    --m_batchDepth;
    m_flushing = false;
}

void Ref::onDispose(std::function<void()> callback)
{
    element().disposeHooks.push_back(std::move(callback));
}

void Ref::invalidateSelf()
{
    // Taken before the call, which may tear down this build and leave the Ref inactive. Called
    // from the create function, the invalidation waits until the build ends.
    auto &self = element();
    auto &container = self.container;
    ProviderContainer::BatchScope batch(container);
    container.invalidateElement(self);
}

ProviderContainer &Ref::container() const
{
    return element().container;
}

detail::ElementBase &Ref::element() const
{
    if (!isActive())
        throw std::logic_error("Ref used after its provider was disposed");
    return *m_state->element;
}

// Ids start at 1, so the 0 left in the moved-from object matches no listener.
Subscription::Subscription(Subscription &&other) noexcept
    : m_element(std::move(other.m_element)), m_id(std::exchange(other.m_id, 0))
{
}

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        close();
        m_element = std::move(other.m_element);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

// Can be called twice, or after the container is gone. It does not dispose the provider, whose
// value stays until a change or release().
void Subscription::close()
{
    if (auto element = m_element.lock())
        element->listeners.erase(m_id);
    m_element.reset();
    m_id = 0;
}

bool Subscription::isActive() const
{
    const auto element = m_element.lock();
    return element && element->listeners.count(m_id) > 0;
}

} // namespace state
