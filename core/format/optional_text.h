#pragma once

#include <QString>

#include <optional>

namespace core {

// Optional texts of stored documents: absent and blank read alike.
inline QString trimmedOrEmpty(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

inline bool hasText(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace core
