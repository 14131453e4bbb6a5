#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace server {

// What a worker lets go of once its answer is on its way rather than before: freeing a
// document of many pieces costs time the device need not wait for. Bounded: past a few
// objects kept, all of them are let go at once, so that a holder nobody empties stays small.
class ReleaseLater {
public:
    template <typename T>
    void keep(T &&object)
    {
        if (m_kept.size() >= maxKept)
            m_kept.clear();
        m_kept.push_back(std::make_shared<std::decay_t<T>>(std::forward<T>(object)));
    }

    void release() { m_kept.clear(); }
    bool empty() const { return m_kept.empty(); }

private:
    static constexpr std::size_t maxKept = 32;
    std::vector<std::shared_ptr<void>> m_kept;
};

} // namespace server
