#pragma once

#include <QtGlobal>

#include <memory>

namespace state {

namespace detail {
class ElementBase;
}

// One listener on a provider; it stops when closed or destroyed. Safe to
// outlive the container.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ElementBase> element, quint64 id) : m_element(std::move(element)), m_id(id) {}
    Subscription(Subscription &&other) noexcept;
    Subscription &operator=(Subscription &&other) noexcept;
    Subscription(const Subscription &) = delete;
    Subscription &operator=(const Subscription &) = delete;
    ~Subscription() { close(); }

    void close();
    bool isActive() const;

private:
    std::weak_ptr<detail::ElementBase> m_element;
    quint64 m_id = 0;
};

} // namespace state
