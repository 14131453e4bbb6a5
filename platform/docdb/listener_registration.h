/*
 * Keeps the callback that ends a listener and runs it at most once, on an explicit call, on
 * destruction or when another registration is assigned over it. Moving hands the callback over and
 * leaves the source inactive.
 */
#pragma once

#include <functional>
#include <utility>

namespace docdb {

// Owns one listener: the listener stops when remove() is called or the
// registration is destroyed. Movable, not copyable.
class ListenerRegistration {
public:
    ListenerRegistration() = default;
    explicit ListenerRegistration(std::function<void()> remover) : m_remover(std::move(remover)) {}
    ListenerRegistration(ListenerRegistration &&other) noexcept : m_remover(std::exchange(other.m_remover, {})) {}
    ListenerRegistration &operator=(ListenerRegistration &&other) noexcept
    {
        if (this != &other) {
            remove();
            m_remover = std::exchange(other.m_remover, {});
        }
        return *this;
    }
    ListenerRegistration(const ListenerRegistration &) = delete;
    ListenerRegistration &operator=(const ListenerRegistration &) = delete;
    ~ListenerRegistration() { remove(); }

    void remove()
    {
        // The member is emptied before the callback runs, so a repeated call, or one made from
        // within the callback, finds nothing left to do.
        if (auto remover = std::exchange(m_remover, {}))
            remover();
    }
    bool isActive() const { return bool(m_remover); }

private:
    std::function<void()> m_remover;
};

} // namespace docdb
