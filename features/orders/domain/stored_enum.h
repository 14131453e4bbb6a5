#pragma once

#include <QString>

#include <initializer_list>
#include <optional>

namespace orders::stored {

// Exact, case-sensitive match of a stored text against the storage values of an
// enumeration; anything else reads as the fallback.
template <typename E>
std::optional<E> matchStorageValue(const std::optional<QString> &text, std::initializer_list<E> values)
{
    if (text) {
        for (E value : values) {
            if (storageValue(value) == *text)
                return value;
        }
    }
    return std::nullopt;
}

} // namespace orders::stored
