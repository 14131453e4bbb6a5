#pragma once

#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace rush {

// What a device was told succeeded, one JSON object a line. Each line is on disk
// before the device goes on, so a kill -9 loses nothing that was acknowledged.
class Ledger {
public:
    explicit Ledger(const QString &path);

    // Adds "at" (milliseconds since the epoch) and syncs.
    void append(QJsonObject entry);

    // Every whole line of the file; a line cut by a kill is skipped.
    static QList<QJsonObject> read(const QString &path);

private:
    QFile m_file;
};

qint64 nowMillis();

} // namespace rush
