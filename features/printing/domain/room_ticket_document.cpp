/*
 * Converts a laid-out ticket into a printable document line by line, keeping order, text and size;
 * alignment is translated between the two enums, with anything other than center becoming left.
 */
#include "room_ticket_document.h"

namespace printing {

PrintableTicketDocument RoomTicketDocument::toLaidOutDocument() const
{
    PrintableTicketDocument document;
    document.lines.reserve(lines.size());
    for (const auto &line : lines) {
        document.lines.append({.text = line.text,
                               .align = line.align == RoomTicketAlign::center ? PrintableTicketAlign::center
                                                                              : PrintableTicketAlign::left,
                               .size = line.size});
    }
    return document;
}

} // namespace printing
