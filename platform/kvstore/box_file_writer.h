#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QThreadPool>

namespace kvstore {

// Writes box files on one background thread, in the order the writes were asked for,
// so that the last write of a box is the one left on disk.
class BoxFileWriter {
public:
    BoxFileWriter();
    ~BoxFileWriter();

    BoxFileWriter(const BoxFileWriter &) = delete;
    BoxFileWriter &operator=(const BoxFileWriter &) = delete;

    // Replaces the file atomically and durably; yields an empty text or the reason of the failure.
    QFuture<QString> write(QString path, QByteArray bytes);

    // Removes the file (a missing one is fine), after the writes asked for before.
    QFuture<QString> remove(QString path);

    // Synchronous form, run on the writer's thread.
    static QString writeDurably(const QString &path, const QByteArray &bytes);

private:
    QThreadPool m_pool;
};

} // namespace kvstore
