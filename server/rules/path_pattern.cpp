#include "path_pattern.h"

#include "platform/docdb/document_path.h"

namespace server::rules {

namespace {

bool isVariable(const QString &segment)
{
    return segment.size() > 2 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

} // namespace

QString PathMatch::value(QLatin1StringView name) const
{
    for (const auto &[key, value] : m_values) {
        if (key == name)
            return value;
    }
    return {};
}

PathPattern::PathPattern(const char *pattern) : m_segments(QString::fromLatin1(pattern).split(QLatin1Char('/'))) {}

std::optional<PathMatch> PathPattern::match(const QStringList &segments) const
{
    if (segments.size() != m_segments.size())
        return std::nullopt;
    PathMatch match;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &segment = segments[i];
        if (!docdb::paths::isValidSegment(segment))
            return std::nullopt;
        const QString &expected = m_segments[i];
        if (isVariable(expected))
            match.bind(expected.mid(1, expected.size() - 2), segment);
        else if (segment != expected)
            return std::nullopt;
    }
    return match;
}

PathPattern PathPattern::collection() const
{
    PathPattern parent;
    parent.m_segments = m_segments.mid(0, m_segments.size() - 1);
    return parent;
}

} // namespace server::rules
