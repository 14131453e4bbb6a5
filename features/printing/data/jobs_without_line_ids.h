#pragma once

#include "core/async/deferred.h"
#include "platform/docdb/value.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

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
    // A listen of the followed window whose first answer is on its way: a look-up waits for it
    // rather than reading the same jobs a second time.
    void windowAsked();
    // That first answer went through this memory (`whole`: from the store, not a cache of it),
    // or the listen ended without one.
    void windowAnswered(bool whole);
    // Settled once the window asked for is answered; nothing when none is on its way.
    std::optional<core::Deferred<void>> windowComing() const { return m_windowComing; }
    // After a read of the whole collection: the jobs not in `ids` are gone.
    void sawCollection(const QSet<QString> &ids);

    // A job's stored document, as read now.
    void saw(const QString &id, const docdb::Map &data);
    void forget(const QString &id) { m_lineIds.remove(id); }

    // The ids of the remembered jobs that carry any of the lines.
    QStringList carryingAny(const QSet<QString> &lineIds) const;

private:
    bool m_knowsWindow = false;
    std::optional<core::Deferred<void>> m_windowComing;
    QHash<QString, QStringList> m_lineIds;
};

} // namespace printing
