#pragma once

#include <QString>
#include <QStringList>

namespace docdb {

// Slash-separated paths; odd segment counts name collections, even ones documents.
// Every segment is checked here, because typed or scanned text becomes a path segment.
namespace paths {

// True when the segment may appear in a path: not empty, not "." or "..",
// no "/", no U+0000 or lone surrogate, not of the form __...__, at most 1,500 bytes of UTF-8.
bool isValidSegment(const QString &segment);

// Throws CloudError "invalid-argument" when a segment is invalid.
void checkSegment(const QString &segment);

// Splits and checks; throws CloudError "invalid-argument" on a bad path or wrong parity.
QStringList documentSegments(const QString &documentPath);
QStringList collectionSegments(const QString &collectionPath);

QString join(const QStringList &segments);
QString parentCollection(const QString &documentPath);
QString documentId(const QString &documentPath);
QString child(const QString &parentPath, const QString &segment); // checks the segment

// A 20-character id of letters and digits from a secure random source.
QString autoId();

} // namespace paths
} // namespace docdb
