#pragma once

#include "catalog_picker_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ordering {

class RoomOrderCatalogPageModel;

// The picker's search through the whole catalogue: the typed text, and one search per
// text, display mode and categories shown, its reads side by side.
class CatalogSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the picker")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)

public:
    explicit CatalogSearch(RoomOrderCatalogPageModel &page);

    QString text() const { return m_text; }
    void setText(const QString &text);
    Q_INVOKABLE void clear() { setText({}); }

    // The trimmed text; empty while browsing.
    QString query() const { return m_query; }
    QString cacheKey() const { return m_cacheKey; }
    int started() const { return m_started; }
    bool running() const { return m_running; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<CatalogSearchEntry> &results() const { return m_results; }

    // Starts the search of the shown categories unless the same one ran already.
    void sync(RoomOrderDisplayMode displayMode, const QList<catalog::CatalogCategory> &categories);
    // The next sync searches again (the prices of another display mode).
    void restart() { m_cacheKey.clear(); }

signals:
    void changed();

private:
    QCoro::Task<void> run(QString key, QList<catalog::CatalogCategory> categories, QString query,
                          RoomOrderDisplayMode displayMode);

    RoomOrderCatalogPageModel &m_page;
    QString m_text;
    QString m_query;
    QString m_cacheKey;
    bool m_running = false;
    std::optional<QString> m_error;
    QList<CatalogSearchEntry> m_results;
    int m_started = 0;
};

} // namespace ordering
