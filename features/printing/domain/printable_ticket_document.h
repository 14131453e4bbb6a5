#pragma once

#include "features/printing/domain/printer_paper_width.h"
#include "features/printing/domain/ticket_text_scale.h"

#include "platform/docdb/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace printing {

enum class PrintableTicketAlign { left, center };

// One line of a printer-independent ticket.
struct PrintableTicketLine {
    QString text{};
    PrintableTicketAlign align = PrintableTicketAlign::left;
    TicketTextScale size = TicketTextScale::normal;
    std::optional<double> fontPoints{}; // for a printer that renders the document itself

    // {"text", "align", "size", "fontPoints"}, all four always written.
    docdb::Map toMap() const;
    // Lenient on texts; a "fontPoints" that is neither a number nor null throws orders::StoredTypeError.
    static PrintableTicketLine fromMap(const docdb::Map &map);

    friend bool operator==(const PrintableTicketLine &, const PrintableTicketLine &) = default;
};

// A ticket as lines, with the paper width they were laid out for: what an embedded
// printer host renders, and the form every order ticket takes in a job's payload.
struct PrintableTicketDocument {
    QList<PrintableTicketLine> lines{};
    std::optional<QString> paperWidthKey{}; // "58mm" or "80mm"; not checked

    PrintableTicketDocument copyWith(const std::optional<QString> &newPaperWidthKey) const;

    // {"lines", "paperWidthKey"}, both always written.
    docdb::Map toMap() const;
    // Items of "lines" that are not maps are skipped; a "lines" value that is neither
    // a list nor null throws orders::StoredTypeError.
    static PrintableTicketDocument fromMap(const docdb::Map &map);

    friend bool operator==(const PrintableTicketDocument &, const PrintableTicketDocument &) = default;
};

// The standard font size of a scale on a paper width, for embedded printers.
double standardFontPoints(PrinterPaperWidth paperWidth, TicketTextScale scale);

} // namespace printing
