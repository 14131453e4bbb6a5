#pragma once

#include <QtGlobal>

#include <chrono>

namespace load {

// One clock for every thread of the generator: the writer's sending and the devices'
// receiving are compared on it.
inline qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace load
