/*
 * Sorts queued print jobs by ticket and preview mode, and gives each the text, icon and accent of
 * its state. One helper decides against the given time whether a job is still scheduled, and the
 * labels, accent and next print time all build on it. Callers should therefore pass the same time
 * to each of them when building one view. Device labels go through one formatter, whose fallback
 * text the joined list also relies on.
 */
#include "ticket_print_jobs.h"

#include "core/device/device_name.h"

#include "ticket_dates.h"

#include "features/printing/domain/print_time.h"

#include <algorithm>

namespace workspace {

namespace {

// An absent kind becomes an empty text, which contains none of the words searched for, so the role
// alone decides the match.
QString kindOf(const PrinterQueuedJob &job)
{
    return job.ticketKind.value_or(QString()).trimmed().toLower();
}

// Only a pending job with a time strictly after now counts. Once that time is reached the job
// reads as plain pending, without any change to the job itself.
std::optional<QDateTime> scheduledAfter(const PrinterQueuedJob &job, const QDateTime &now)
{
    if (job.status != printing::PrinterQueuedJobStatus::pending || !job.scheduledAt)
        return std::nullopt;
    const QDateTime scheduled = job.scheduledAt->toLocalDateTime();
    return scheduled > now ? std::optional(scheduled) : std::nullopt;
}

} // namespace

QList<PrinterQueuedJob> jobsForTicket(const QList<PrinterQueuedJob> &jobs, const QString &sessionId)
{
    QList<PrinterQueuedJob> result;
    for (const PrinterQueuedJob &job : jobs) {
        if (job.tableId == sessionId)
            result.append(job);
    }
    // Newest first is what latestJobForPreviewMode needs, as it stops at the first match.
    std::stable_sort(result.begin(), result.end(),
                     [](const PrinterQueuedJob &a, const PrinterQueuedJob &b) { return a.updatedAt > b.updatedAt; });
    return result;
}

// Role or kind is enough, so one job can match several modes: the role caisse with the kind "Bar"
// matches both caisse and bar.
bool jobMatchesPreviewMode(const PrinterQueuedJob &job, RoomTicketPreviewMode mode)
{
    const QString kind = kindOf(job);
    switch (mode) {
    case RoomTicketPreviewMode::bar:
        return job.role == printing::PrinterRole::bar || kind.contains(QStringLiteral("bar"));
    case RoomTicketPreviewMode::cuisine:
        return job.role == printing::PrinterRole::cuisine || kind.contains(QStringLiteral("cuisine"));
    case RoomTicketPreviewMode::caisse:
        return job.role == printing::PrinterRole::caisse || kind.contains(QStringLiteral("note"))
            || kind.contains(QStringLiteral("caisse"));
    }
    return false;
}

// Does not compare dates: the list must already be newest first, as jobsForTicket returns it.
std::optional<PrinterQueuedJob> latestJobForPreviewMode(const QList<PrinterQueuedJob> &jobs,
                                                        RoomTicketPreviewMode mode)
{
    for (const PrinterQueuedJob &job : jobs) {
        if (jobMatchesPreviewMode(job, mode))
            return job;
    }
    return std::nullopt;
}

bool isScheduledPrintJob(const PrinterQueuedJob &job, const QDateTime &now)
{
    return scheduledAfter(job, now).has_value();
}

std::optional<QDateTime> nextScheduledPrintAt(const QList<PrinterQueuedJob> &jobs, const QDateTime &now)
{
    std::optional<QDateTime> earliest;
    for (const PrinterQueuedJob &job : jobs) {
        const auto scheduled = scheduledAfter(job, now);
        // Jobs already due were left out by the helper: at 12:00, jobs set for 11:50, 12:30 and
        // 12:15 give 12:15.
        if (scheduled && (!earliest || *scheduled < *earliest))
            earliest = scheduled;
    }
    return earliest;
}

QString printJobStatusLabel(const PrinterQueuedJob &job, const QDateTime &now)
{
    // Must come before the switch: a scheduled job is also pending and would otherwise read "En
    // attente".
    if (isScheduledPrintJob(job, now))
        return QStringLiteral("Programme");
    switch (job.status) {
    case printing::PrinterQueuedJobStatus::pending:
        return QStringLiteral("En attente");
    case printing::PrinterQueuedJobStatus::sent:
        return QStringLiteral("Envoyes");
    case printing::PrinterQueuedJobStatus::failed:
        return QStringLiteral("Echecs");
    }
    return {};
}

TicketAccent jobStatusAccent(const PrinterQueuedJob &job, const QDateTime &now)
{
    // Same order of tests as in printJobStatusLabel, so text and colour change together.
    if (isScheduledPrintJob(job, now))
        return TicketAccent::blue;
    switch (job.status) {
    case printing::PrinterQueuedJobStatus::pending:
        return TicketAccent::amber;
    case printing::PrinterQueuedJobStatus::sent:
        return TicketAccent::green;
    case printing::PrinterQueuedJobStatus::failed:
        return TicketAccent::red;
    }
    return TicketAccent::amber;
}

QString printJobDetailDateLabel(const PrinterQueuedJob &job, const QDateTime &now)
{
    // A scheduled job has its scheduledAt set, which is why it can be read here without another
    // test.
    if (isScheduledPrintJob(job, now))
        return QStringLiteral("Sortie ") + formatLongDateTime(job.scheduledAt->toLocalDateTime());
    return formatLongDateTime(job.updatedAt.toLocalDateTime());
}

QString ticketKindLabel(const PrinterQueuedJob &job)
{
    // Not lowercased, unlike kindOf, because this text is displayed as stored.
    const QString kind = job.ticketKind.value_or(QString()).trimmed();
    return kind.isEmpty() ? job.role.ticketTitle() : kind;
}

QString ticketKindIcon(const PrinterQueuedJob &job)
{
    const QString kind = job.ticketKind.value_or(QString()).toLower();
    // Tested first, so "annulation bar" gets the undo icon and not the bar's. The role is not
    // consulted: a job without a kind gets the plain print icon.
    if (kind.contains(QStringLiteral("annulation")))
        return QStringLiteral("undo");
    if (kind.contains(QStringLiteral("bar")))
        return QStringLiteral("local_bar");
    if (kind.contains(QStringLiteral("cuisine")))
        return QStringLiteral("restaurant");
    if (kind.contains(QStringLiteral("note")) || kind.contains(QStringLiteral("caisse")))
        return QStringLiteral("receipt");
    return QStringLiteral("print");
}

QString formatDeviceAuditLabel(const std::optional<QString> &deviceId)
{
    // The name the version page gives the same device.
    const QString name = core::deviceName(deviceId.value_or(QString()));
    return name.isEmpty() ? QStringLiteral("Inconnu") : name;
}

QString creatorDeviceAuditLabel(const std::optional<QString> &openedOnDeviceId,
                                const std::optional<QString> &openedByDeviceId)
{
    // An id made of blanks counts as missing, so the second id is used.
    const bool kept = openedOnDeviceId && !openedOnDeviceId->trimmed().isEmpty();
    return formatDeviceAuditLabel(kept ? openedOnDeviceId : openedByDeviceId);
}

QString uniqueDeviceAuditLabels(const QList<PrinterQueuedJob> &jobs)
{
    QStringList labels;
    for (const PrinterQueuedJob &job : jobs) {
        const QString label = formatDeviceAuditLabel(job.deviceId);
        // Duplicates are judged by label, so two ids with the same name show once. The text
        // compared must stay equal to the formatter's fallback, or unknown devices would join the
        // list.
        if (label != QLatin1String("Inconnu") && !labels.contains(label))
            labels.append(label);
    }
    if (labels.isEmpty())
        return QStringLiteral("Inconnu");
    // Sorting makes the text independent of the order of the jobs.
    std::sort(labels.begin(), labels.end());
    return labels.join(QStringLiteral(" - "));
}

int failedJobCount(const QList<PrinterQueuedJob> &jobs, std::optional<RoomTicketPreviewMode> mode)
{
    return int(std::count_if(jobs.cbegin(), jobs.cend(), [&](const PrinterQueuedJob &job) {
        // Without a mode every failed job counts.
        return job.status == printing::PrinterQueuedJobStatus::failed && (!mode || jobMatchesPreviewMode(job, *mode));
    }));
}

} // namespace workspace
