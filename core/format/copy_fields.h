#pragma once

#include <optional>

// Field rules of the value types' copyWith: a value not given keeps the field; a clear flag wins.
namespace core::copying {

template <typename T>
void assignIfGiven(T &field, const std::optional<T> &value)
{
    if (value)
        field = *value;
}

// An optional field takes the given value as it is.
template <typename T>
void assignIfGiven(std::optional<T> &field, const std::optional<T> &value)
{
    if (value)
        field = value;
}

template <typename T>
void assignOrClear(std::optional<T> &field, const std::optional<T> &value, bool clear)
{
    if (clear)
        field.reset();
    else if (value)
        field = value;
}

} // namespace core::copying
