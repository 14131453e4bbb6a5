#pragma once

#include "flood.h"

#include <QTimer>
#include <QUrl>

namespace load {

// One connection holding as many listeners as it may (half on documents, half on queries)
// and changing its own member record at a steady rate: each change has every listener
// judged again.
class ListenerRecheckFlood : public Flood {
public:
    ListenerRecheckFlood(QUrl url, QString secret, QString memberPath, int listeners, int editsPerSecond, int address);
    void start() override;
    QString tally() const override;

private:
    void listenAll();
    void listenNext();
    void editOwnRecord();

    QUrl m_url;
    QString m_secret;
    QString m_memberPath;
    int m_listeners;
    int m_address;
    class RawConnection *m_connection = nullptr;
    QTimer m_edits;
    qint64 m_nextId = 3;
    int m_listensSent = 0;
    QString m_firstRefusal;
    qint64 m_listening = 0;
    qint64 m_refused = 0;
    qint64 m_editsSent = 0;
    qint64 m_edited = 0;
    qint64 m_pushes = 0;
};

} // namespace load
