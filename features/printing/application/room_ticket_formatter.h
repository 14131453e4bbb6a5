#pragma once

#include "features/printing/domain/printer_paper_width.h"
#include "features/printing/domain/printer_ticket_layout_config.h"
#include "features/printing/domain/room_ticket_document.h"

#include "core/time/clock.h"
#include "features/orders/domain/room_order_line.h"
#include "features/orders/domain/room_table_state.h"
#include "features/orders/domain/vat_shares.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace printing {

struct OrderTicketOptions {
    bool includeConstituents = false;
    bool includeHeaderLabel = true;
    bool includeTakeawayFooterDateTime = true;
    bool includeTotal = false;
    bool includeVatBreakdown = false;
    // "Orvanel" when none is given.
    std::optional<QString> primaryHeader{};
    // Lines centred under the header (the restaurant's address and phone), shown with it.
    QStringList headerDetails{};
    // The paper the ticket goes to: a line that would not hold on it is laid out so that no
    // amount is cut from its unit.
    PrinterPaperWidth paperWidth = PrinterPaperWidth::mm80;
};

// Lays out tickets from the lines of an order session, by the role's layout: the
// customer note and the bar tickets, and the detail lines every ticket shares. Every
// text is normalised into the ticket repertoire as its line is made.
class RoomTicketFormatter {
public:
    // The clock gives the print time; the system clock when none is given.
    explicit RoomTicketFormatter(std::shared_ptr<const core::Clock> clock = nullptr);

    RoomTicketDocument buildOrderTicket(const PrinterTicketLayoutConfig &layout, const QList<orders::RoomOrderLine> &lines,
                                        const orders::RoomTableState &state, const QString &contextLabel,
                                        const QString &subtitle, const OrderTicketOptions &options = {}) const;

    // Constituents, supplements, removed ingredients and the note of one order line.
    static QStringList buildDetailLines(const orders::RoomOrderLine &line, bool includeConstituents);
    // The same details with the modifications tagged in parentheses gathered under
    // group titles ("MODIFICATIONS PLANCHA" ...), indented for printing.
    static QList<KitchenDetailLine> buildKitchenDetailLines(const orders::RoomOrderLine &line, bool includeConstituents);
    static QString buildCategoryLabel(const QString &text);
    // "2 - Coca", or with the separator "." "2. Steak frites".
    static QString buildPrimaryLine(const orders::RoomOrderLine &line, const QString &separator = QStringLiteral("-"));
    // A line with its text normalised.
    static RoomTicketLine line(const QString &text, RoomTicketAlign align = RoomTicketAlign::left,
                               TicketTextScale size = TicketTextScale::normal);
    // 30 "-", left, normal.
    static RoomTicketLine ruleLine();
    // A text for the ticket repertoire, which has no "%": "10.00%" becomes "10 POUR CENT", so
    // that a rate is never read as an amount.
    static QString withPercentSpelled(const QString &text);

    QDateTime now() const { return m_clock->now(); }

private:
    // The VAT of what the customer pays, rates in increasing order.
    static QStringList buildVatBreakdown(const QList<orders::RoomOrderLine> &lines, const orders::TicketDiscount &discount);

    std::shared_ptr<const core::Clock> m_clock;
};

} // namespace printing
