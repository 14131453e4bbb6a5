#pragma once

#include "box_sink.h"

#include <QCborMap>
#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <optional>

struct sqlite3;

namespace kvstore {

// The device's box database: one SQLite file (WAL) holding every box as rows of
// (box, key, CBOR value), so that a change writes only the keys it touched. All SQLite
// work runs on one background thread, in call order. A box still kept as a file
// "<name>.cbor" beside it is imported whole on first open, then the file is removed.
class SqliteBoxDatabase : public BoxSink {
public:
    struct LoadedBox {
        QCborMap entries;
        // A French message naming the box when it cannot be opened.
        QString error;
    };

    SqliteBoxDatabase(QString databasePath, QString legacyFolder);
    ~SqliteBoxDatabase() override;

    SqliteBoxDatabase(const SqliteBoxDatabase &) = delete;
    SqliteBoxDatabase &operator=(const SqliteBoxDatabase &) = delete;

    QFuture<LoadedBox> load(QString boxName);
    QFuture<QString> save(BoxChange change) override;
    // Removes the box's rows and any file of it not imported yet.
    QFuture<QString> remove(QString boxName);

    QString legacyFilePath(const QString &boxName) const;

private:
    void open();
    LoadedBox loadNow(const QString &boxName);
    void importLegacyFile(const QString &boxName);
    void saveNow(const BoxChange &change);
    void removeNow(const QString &boxName);
    void useSynchronousMode(Persistence persistence);
    void exec(const char *sql);
    template <typename Work>
    void inTransaction(Work &&work);
    // Runs work on the database thread; yields an empty text or the reason of its failure.
    template <typename Work>
    QFuture<QString> runReportingFailure(Work work);

    QString m_databasePath;
    QString m_legacyFolder;
    QThreadPool m_pool;
    sqlite3 *m_db = nullptr;
    std::optional<Persistence> m_synchronous;
};

} // namespace kvstore
