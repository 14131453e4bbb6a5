#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace server::rules {

// The named segments a path took in a pattern: "restaurants/{rid}/staff/{uid}" over
// "restaurants/r1/staff/u1" gives rid = r1, uid = u1.
class PathMatch {
public:
    void bind(const QString &name, const QString &value) { m_values.append({name, value}); }
    // Empty when the pattern has no such name.
    QString value(QLatin1StringView name) const;

private:
    QList<std::pair<QString, QString>> m_values;
};

// A path pattern of literal segments and {named} segments, each standing for one segment.
class PathPattern {
public:
    explicit PathPattern(const char *pattern);

    // nullopt unless the path has as many segments and every literal one is equal. The
    // segments are checked by the caller (validSegments), once for every pattern tried.
    std::optional<PathMatch> match(const QStringList &segments) const;
    // The pattern of the collection its documents sit in (the last segment dropped).
    PathPattern collection() const;

private:
    struct Segment {
        QString text; // the literal, or the name of a {named} segment
        bool named = false;
    };
    PathPattern() = default;
    QList<Segment> m_segments;
};

// The segments of a path, or nullopt when one of them could not name anything ("", "..").
std::optional<QStringList> validSegments(const QString &path);

} // namespace server::rules
