#pragma once

#include "features/printing/domain/printer_config.h"
#include "features/printing/domain/printer_queued_job.h"
#include "features/printing/domain/printer_ticket_layout_config.h"
#include "features/printing/domain/room_ticket_document.h"

#include <QString>

namespace printing {

// The texts of the printer pages, built from the stored settings and the queue.

// "192.168.1.50:9100 - 80 mm - Buzzer x2"; the embedded form names the terminal.
QString printerSummary(const PrinterConfig &config);
// The role tile's subtitle: the summary, marked when disabled; the description
// when the role has no connection details.
QString printerStatusLabel(const PrinterConfig &config, const QString &description);
// "Actif - RJ11 pin 2 - 1 impulsion(s)" or "Desactive".
QString attachedBuzzerSubtitle(const PrinterConfig &config);
// The role page's switch subtitle for the buzzer being edited.
QString buzzerSummary(const PrinterBuzzerSettings &buzzer);
// The role page's line about the stored configuration.
QString currentConfigurationLabel(const PrinterConfig &config);

// The queue page: status names and the two first lines of a job tile.
QString queueStatusName(PrinterQueuedJobStatus status);
QString queuedJobTitle(const PrinterQueuedJob &job);
QString queuedJobSubtitle(const PrinterQueuedJob &job);

// The fixed sample ticket of the layout page, laid out by the layout.
RoomTicketDocument buildLayoutPreviewDocument(const PrinterTicketLayoutConfig &layout, PrinterRole role);

} // namespace printing
