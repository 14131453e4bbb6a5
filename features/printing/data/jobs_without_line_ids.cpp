/*
 * Remembers, by job id, the order lines of jobs whose document lacks the stored line id field, so
 * a look-up by line can add what a query on that field misses. Documents come in through saw and
 * matches go out through carryingAny, while windowAsked and windowAnswered let a look-up wait for
 * a window read already under way.
 */
#include "jobs_without_line_ids.h"

#include "features/printing/domain/print_job.h"
#include "features/printing/domain/printer_queued_job.h"

#include <algorithm>
#include <utility>

namespace printing {

void JobsWithoutLineIds::sawCollection(const QSet<QString> &ids)
{
    m_lineIds.removeIf([&ids](const auto &entry) { return !ids.contains(entry.key()); });
    m_knowsWindow = true;
}

void JobsWithoutLineIds::windowAsked()
{
    if (!m_knowsWindow && !m_windowComing)
        m_windowComing.emplace();
}

void JobsWithoutLineIds::windowAnswered(bool whole)
{
    // An answer that is not whole leaves earlier knowledge of the window standing, but still
    // releases the waiters below.
    if (whole)
        m_knowsWindow = true;
    if (!m_windowComing)
        return;
    // Forgotten first: a waiter resumed here may ask for the window again.
    core::Deferred<void> answered = *std::exchange(m_windowComing, std::nullopt);
    answered.setValue();
}

void JobsWithoutLineIds::saw(const QString &id, const docdb::Map &data)
{
    // Queries on the field find such a job, so an entry from before it was rewritten goes.
    if (data.contains(kPrintJobLineIdsField)) {
        m_lineIds.remove(id);
        return;
    }
    const docdb::Value payload = data.value(QStringLiteral("payload"));
    const QStringList lineIds =
        payload.isMap() ? readSourceLineIds(payload.toMap().value(QStringLiteral("sourceLineIds"))) : QStringList();
    if (lineIds.isEmpty())
        m_lineIds.remove(id);
    else
        m_lineIds.insert(id, lineIds);
}

QStringList JobsWithoutLineIds::carryingAny(const QSet<QString> &lineIds) const
{
    QStringList ids;
    for (auto it = m_lineIds.cbegin(); it != m_lineIds.cend(); ++it) {
        const QStringList &carried = it.value();
        if (std::any_of(carried.cbegin(), carried.cend(), [&lineIds](const QString &id) { return lineIds.contains(id); }))
            ids.append(it.key());
    }
    return ids;
}

} // namespace printing
