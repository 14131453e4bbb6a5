#pragma once

#include "features/printing/domain/printable_ticket_document.h"
#include "features/printing/domain/printer_paper_width.h"
#include "features/printing/domain/room_ticket_document.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace printing {

// Cuts ticket lines to the paper and turns a ticket into the ESC/POS stream of a
// network printer: initialise, per line its alignment and size then its printed
// lines, four feeds, cut. Nothing else: no emphasis, no code page, no spacing.
class EscPosTicketEncoder {
public:
    // A non-empty text made of one repeated "-" or "=".
    static bool isSeparatorLine(const QString &text);
    // The printed lines of one ticket line at its scale: cut at the last space that
    // fits, or at the width when there is none; a rule line fills the width.
    static QStringList wrapLineForPaperWidth(const QString &text, PrinterPaperWidth paperWidth, TicketTextScale scale);

    static QByteArray buildEscPosBytes(const RoomTicketDocument &ticket, PrinterPaperWidth paperWidth);
    static QByteArray buildEscPosBytes(const PrintableTicketDocument &ticket, PrinterPaperWidth paperWidth);

    // The ticket as an embedded printer receives it: every printed line with its
    // alignment, scale and standard font size, and the paper's key.
    static PrintableTicketDocument renderForEmbeddedPrinter(const RoomTicketDocument &ticket,
                                                            PrinterPaperWidth paperWidth);
};

} // namespace printing
