#pragma once

#include "platform/docdb/value.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace printing {

// The stored jobs that carry order lines but lack the top-level line ids (written by an
// earlier program): a query on the line ids cannot find them. They are learnt from the jobs
// of the followed window, then kept current by every job the store decodes: an older job's
// lines are no longer waiting for a ticket.
class JobsWithoutLineIds {
public:
    // Whether a read of the whole collection or of the followed window went through this memory.
    bool knowsTheWindow() const { return m_knowsWindow; }
    void sawWindow() { m_knowsWindow = true; }
    // After a read of the whole collection: the jobs not in `ids` are gone.
    void sawCollection(const QSet<QString> &ids);

    // A job's stored document, as read now.
    void saw(const QString &id, const docdb::Map &data);
    void forget(const QString &id) { m_lineIds.remove(id); }

    // The ids of the remembered jobs that carry any of the lines.
    QStringList carryingAny(const QSet<QString> &lineIds) const;

private:
    bool m_knowsWindow = false;
    QHash<QString, QStringList> m_lineIds;
};

} // namespace printing
