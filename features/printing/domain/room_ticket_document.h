#pragma once

#include "features/printing/domain/printable_ticket_document.h"
#include "features/printing/domain/ticket_text_scale.h"

#include <QList>
#include <QString>

namespace printing {

enum class RoomTicketAlign { left, center };

// One laid-out ticket line, before it is cut to the paper.
struct RoomTicketLine {
    QString text{};
    RoomTicketAlign align = RoomTicketAlign::left;
    TicketTextScale size = TicketTextScale::normal;

    static RoomTicketLine blank() { return {}; }

    friend bool operator==(const RoomTicketLine &, const RoomTicketLine &) = default;
};

// A laid-out ticket: what previews show, what is encoded for a network printer and
// rendered for an embedded one.
struct RoomTicketDocument {
    QList<RoomTicketLine> lines{};

    // The laid-out lines as they are, not cut to any paper and without font sizes:
    // the same ticket gives the same document whatever printer receives it.
    PrintableTicketDocument toLaidOutDocument() const;

    friend bool operator==(const RoomTicketDocument &, const RoomTicketDocument &) = default;
};

// One detail line of a kitchen ticket, already indented.
struct KitchenDetailLine {
    QString text{};
    bool isGroupTitle = false;

    friend bool operator==(const KitchenDetailLine &, const KitchenDetailLine &) = default;
};

} // namespace printing
