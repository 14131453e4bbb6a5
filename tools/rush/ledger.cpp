/*
 * Keeps an append-only record that survives a kill, one JSON object a line, and reads it back at
 * the next start.
 */
#include "ledger.h"

#include <QDateTime>
#include <QJsonDocument>

#include <stdexcept>
#include <unistd.h>

namespace rush {

qint64 nowMillis()
{
    return QDateTime::currentMSecsSinceEpoch();
}

Ledger::Ledger(const QString &path) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error("ledger: cannot open " + path.toStdString());
}

void Ledger::append(QJsonObject entry)
{
    // A time given by the caller is kept.
    if (!entry.contains(QStringLiteral("at")))
        entry.insert(QStringLiteral("at"), double(nowMillis()));
    QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    line.append('\n');
    // The order matters: flush hands Qt's buffer to the system, and only then can fsync put it on
    // disk.
    if (m_file.write(line) != line.size() || !m_file.flush() || ::fsync(m_file.handle()) != 0)
        throw std::runtime_error("ledger: write failed");
}

QList<QJsonObject> Ledger::read(const QString &path)
{
    QList<QJsonObject> entries;
    QFile file(path);
    // No file yet means a first start, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            entries.append(document.object());
    }
    return entries;
}

} // namespace rush
