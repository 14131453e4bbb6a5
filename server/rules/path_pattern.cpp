/*
 * Compares paths with patterns segment by segment. A pattern is split once, when constructed, into
 * literal and named segments; matching then yields the values the named ones took. Paths go
 * through validSegments first, because match accepts whatever text stands at a named position.
 */
#include "path_pattern.h"

#include "platform/docdb/document_path.h"

#include <algorithm>

namespace server::rules {

QString PathMatch::value(QLatin1StringView name) const
{
    for (const auto &[key, value] : m_values) {
        if (key == name)
            return value;
    }
    return {};
}

PathPattern::PathPattern(const char *pattern)
{
    for (const QString &part : QString::fromLatin1(pattern).split(QLatin1Char('/'))) {
        // A bare "{}" has no name inside and stays a literal.
        const bool named = part.size() > 2 && part.startsWith(QLatin1Char('{')) && part.endsWith(QLatin1Char('}'));
        m_segments.append({named ? part.mid(1, part.size() - 2) : part, named});
    }
}

std::optional<PathMatch> PathPattern::match(const QStringList &segments) const
{
    if (segments.size() != m_segments.size())
        return std::nullopt;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (!m_segments[i].named && segments[i] != m_segments[i].text)
            return std::nullopt;
    }
    PathMatch match;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (m_segments[i].named)
            match.bind(m_segments[i].text, segments[i]);
    }
    return match;
}

PathPattern PathPattern::collection() const
{
    PathPattern parent;
    // The remaining names are kept, so a collection match still gives rid.
    parent.m_segments = m_segments.mid(0, m_segments.size() - 1);
    return parent;
}

std::optional<QStringList> validSegments(const QString &path)
{
    // split keeps empty parts, so a leading, trailing or doubled slash makes the whole path
    // invalid.
    QStringList segments = path.split(QLatin1Char('/'));
    if (!std::all_of(segments.cbegin(), segments.cend(), docdb::paths::isValidSegment))
        return std::nullopt;
    return segments;
}

} // namespace server::rules
