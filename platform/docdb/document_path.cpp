/*
 * Checks, splits and builds the slash-separated paths of the store, and makes random document ids.
 * Splitting and child send segments through checkSegment, so bad text ends in an
 * "invalid-argument" error. join, parentCollection and documentId only cut or glue text, so they
 * rely on paths that were checked before.
 */
#include "document_path.h"

#include "cloud_error.h"
#include "value_rules.h"

#include <QRandomGenerator>

namespace docdb::paths {

bool isValidSegment(const QString &segment)
{
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return false;
    if (segment.contains(QLatin1Char('/')) || !valueRules::isStorableName(segment))
        return false;
    // The length test keeps the two pairs of underscores from overlapping: "___" passes, "____" is
    // refused.
    if (segment.size() >= 4 && segment.startsWith(QLatin1String("__")) && segment.endsWith(QLatin1String("__")))
        return false;
    // A UTF-16 unit is at most 3 bytes of UTF-8: a short segment is not converted to know it.
    constexpr qsizetype maxBytes = 1500;
    // Up to 500 units the product stays within 1500 and nothing is converted. Beyond that the real
    // bytes count: 1500 ASCII letters pass, 501 three-byte characters make 1503 and fail.
    return segment.size() * 3 <= maxBytes || segment.toUtf8().size() <= maxBytes;
}

void checkSegment(const QString &segment)
{
    if (!isValidSegment(segment))
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("Invalid path segment: \"%1\"").arg(segment.left(64)));
}

namespace {

QStringList splitChecked(const QString &path, bool wantDocument)
{
    // Empty parts are kept, so an empty path, a leading or trailing slash and "a//b" each yield an
    // empty segment, which checkSegment refuses.
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const auto &s : segments)
        checkSegment(s);
    const bool isDocument = segments.size() % 2 == 0;
    if (isDocument != wantDocument)
        throw CloudError::store(codes::invalidArgument,
                                QStringLiteral("Path \"%1\" does not name a %2")
                                    .arg(path.left(200), wantDocument ? QStringLiteral("document")
                                                                      : QStringLiteral("collection")));
    return segments;
}

} // namespace

QStringList documentSegments(const QString &documentPath)
{
    return splitChecked(documentPath, true);
}

QStringList collectionSegments(const QString &collectionPath)
{
    return splitChecked(collectionPath, false);
}

QString join(const QStringList &segments)
{
    return segments.join(QLatin1Char('/'));
}

QString parentCollection(const QString &documentPath)
{
    // "a/b/c/d" gives "a/b/c"; a single segment gives an empty string.
    return documentPath.section(QLatin1Char('/'), 0, -2);
}

QString documentId(const QString &documentPath)
{
    return documentPath.section(QLatin1Char('/'), -1);
}

QString child(const QString &parentPath, const QString &segment)
{
    // Only the new segment is checked, the parent is taken as it is.
    checkSegment(segment);
    return parentPath.isEmpty() ? segment : parentPath + QLatin1Char('/') + segment;
}

QString autoId()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString id;
    id.reserve(20);
    auto *rng = QRandomGenerator::system();
    // bounded(62) draws 0 to 61, so the terminating zero of the array is never picked.
    for (int i = 0; i < 20; ++i)
        id.append(QLatin1Char(alphabet[rng->bounded(62)]));
    return id;
}

} // namespace docdb::paths
