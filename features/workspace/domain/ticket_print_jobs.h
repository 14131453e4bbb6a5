#pragma once

#include "ticket_accent.h"

#include "features/printing/domain/printer_queued_job.h"
#include "features/printing/domain/room_ticket_preview_mode.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace workspace {

using printing::PrinterQueuedJob;
using printing::RoomTicketPreviewMode;

// The jobs of one session, most recently updated first.
QList<PrinterQueuedJob> jobsForTicket(const QList<PrinterQueuedJob> &jobs, const QString &sessionId);
bool jobMatchesPreviewMode(const PrinterQueuedJob &job, RoomTicketPreviewMode mode);
// The first job of a most-recent-first list that matches the mode.
std::optional<PrinterQueuedJob> latestJobForPreviewMode(const QList<PrinterQueuedJob> &jobs,
                                                        RoomTicketPreviewMode mode);
bool isScheduledPrintJob(const PrinterQueuedJob &job, const QDateTime &now);
// The earliest time a pending job is still due to come out; on a tie the first in the list.
std::optional<QDateTime> nextScheduledPrintAt(const QList<PrinterQueuedJob> &jobs, const QDateTime &now);

QString printJobStatusLabel(const PrinterQueuedJob &job, const QDateTime &now);
TicketAccent jobStatusAccent(const PrinterQueuedJob &job, const QDateTime &now);
QString printJobDetailDateLabel(const PrinterQueuedJob &job, const QDateTime &now);
QString ticketKindLabel(const PrinterQueuedJob &job);
// An icon name: "undo", "local_bar", "restaurant", "receipt" or "print".
QString ticketKindIcon(const PrinterQueuedJob &job);

// The device's name, as the version page gives it; "Inconnu" for none.
QString formatDeviceAuditLabel(const std::optional<QString> &deviceId);
// The device that opened the session: its installation id when kept, else its session id.
QString creatorDeviceAuditLabel(const std::optional<QString> &openedOnDeviceId,
                                const std::optional<QString> &openedByDeviceId);
QString uniqueDeviceAuditLabels(const QList<PrinterQueuedJob> &jobs);
int failedJobCount(const QList<PrinterQueuedJob> &jobs, std::optional<RoomTicketPreviewMode> mode = std::nullopt);

} // namespace workspace
