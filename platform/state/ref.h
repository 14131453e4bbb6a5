#pragma once

#include "platform/state/detail/element.h"

#include <functional>
#include <memory>

namespace state {

class ProviderBase;

// What a provider's create function sees. watch() records a dependency: when
// the watched provider changes, this one is disposed and rebuilt. A Ref goes
// inactive once its build is torn down; using it then throws std::logic_error.
class Ref {
public:
    explicit Ref(std::shared_ptr<detail::RefState> state) : m_state(std::move(state)) {}

    // Only while the create function runs.
    template <typename P>
    typename P::Element::ReadType watch(const P &provider);
    template <typename P>
    typename P::Element::ReadType read(const P &provider);
    // The listener stops when this provider is disposed.
    template <typename P>
    void listen(const P &provider, std::function<void(const typename P::Element::ReadType &)> callback);

    // Hooks run in reverse order of registration when the provider is rebuilt or disposed.
    void onDispose(std::function<void()> callback);
    void invalidateSelf();
    // The container this provider lives in, for services that invalidate
    // other providers (a controller that refreshes the lists it changed).
    ProviderContainer &container() const;
    bool isActive() const { return m_state && m_state->active; }

private:
    detail::ElementBase &element() const;

    std::shared_ptr<detail::RefState> m_state;
};

} // namespace state
