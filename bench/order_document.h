/*
 * Supplies one fixed order in two forms, as a document for the store and as JSON for baselines
 * without it. Both are written out by hand and contain no random values, so runs stay comparable,
 * and a change to one has to be made in the other.
 */
#pragma once

#include "platform/docdb/value.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace benchfixtures {

// About 2 KB once stored: an order with twelve lines, the size the store is tuned for.
inline docdb::Map orderDocument()
{
    using docdb::Value;
    docdb::Array lines;
    for (int i = 0; i < 12; ++i) {
        lines.append(docdb::Map{{"id", Value(QStringLiteral("line-%1").arg(i))},
                                {"name", Value(QStringLiteral("Entrecote sauce poivre %1").arg(i))},
                                {"quantity", Value(1 + i % 3)},
                                {"unitPrice", Value(18.5 + i)},
                                {"sendStatus", Value("sentKitchen")},
                                {"course", Value("main")},
                                {"addedAt", Value(docdb::Timestamp{1765720800000000 + i})}});
    }
    // The total is a plain 0.0, not the sum of the lines; callers that need other values overwrite
    // the key, as SteadyWriter does with isClosed.
    return docdb::Map{{"tableLabel", Value("12")}, {"covers", Value(4)},    {"isClosed", Value(false)},
                      {"total", Value(0.0)},       {"revision", Value(0)}, {"lines", Value(lines)}};
}

// The same order as JSON, for the bare baselines (addedAt in microseconds, as stored).
inline QJsonObject orderJson()
{
    QJsonArray lines;
    for (int i = 0; i < 12; ++i) {
        lines.append(QJsonObject{{"id", QStringLiteral("line-%1").arg(i)},
                                 {"name", QStringLiteral("Entrecote sauce poivre %1").arg(i)},
                                 {"quantity", 1 + i % 3},
                                 {"unitPrice", 18.5 + i},
                                 {"sendStatus", "sentKitchen"},
                                 {"course", "main"},
                                 {"addedAt", qint64(1765720800000000) + i}});
    }
    return QJsonObject{{"tableLabel", "12"}, {"covers", 4},    {"isClosed", false},
                       {"total", 0.0},       {"revision", 0}, {"lines", lines}};
}

} // namespace benchfixtures
