#pragma once

#include "snapshot.h"
#include "write.h"

#include <QCoro/QCoroTask>

#include <QHash>

namespace docdb {

class DocumentStore;

// The revision of a document as read inside a transaction (0: it did not exist).
struct ReadVersion {
    QString path;
    qint64 revision = 0;
};

// One attempt of a transaction body: every read comes before every write.
// The commit fails when a document read has changed since it was read.
class Transaction {
public:
    // fromServer: every read asks the server, none answers from a remembered copy.
    explicit Transaction(DocumentStore &store, bool fromServer = false) : m_store(store), m_fromServer(fromServer) {}

    QCoro::Task<DocumentSnapshot> get(const QString &documentPath);

    void set(const QString &path, const Map &data) { m_writes.set(path, data); }
    void merge(const QString &path, const Map &data) { m_writes.merge(path, data); }
    void update(const QString &path, const Map &fields) { m_writes.update(path, fields); }
    void remove(const QString &path) { m_writes.remove(path); }

    const QList<ReadVersion> &reads() const { return m_reads; }
    const QList<Write> &writes() const { return m_writes.writes(); }
    // Some read answered from what the backend remembered of the server, not from the server now.
    bool readRemembered() const { return m_readRemembered; }

private:
    DocumentStore &m_store;
    QList<ReadVersion> m_reads;
    WriteBatch m_writes;
    bool m_fromServer = false;
    bool m_readRemembered = false;
};

} // namespace docdb
