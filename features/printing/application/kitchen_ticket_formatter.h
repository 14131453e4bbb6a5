#pragma once

#include "features/printing/application/room_ticket_formatter.h"

#include <QList>
#include <QString>

#include <optional>

namespace printing {

// Lays out the kitchen's tickets by the kitchen layout: the production ticket with
// its starters ("ENTREES") and following courses ("SUITES") sorted by category, the
// cancellation and supplement-correction tickets made by the same builder, and the
// suite claim. The lines come already chosen and merged.
class KitchenTicketFormatter {
public:
    explicit KitchenTicketFormatter(std::shared_ptr<const core::Clock> clock = nullptr, bool includeConstituents = false);

    RoomTicketDocument buildKitchenTicketDocument(const PrinterTicketLayoutConfig &layout,
                                                  const QList<orders::RoomOrderLine> &lines,
                                                  const orders::RoomTableState &state,
                                                  const QString &title = QStringLiteral("COMMANDE CUISINE"),
                                                  const std::optional<QString> &sectionHeader = std::nullopt) const;
    RoomTicketDocument buildSuiteClaimTicketDocument(const PrinterTicketLayoutConfig &layout,
                                                     const QList<orders::RoomOrderLine> &lines,
                                                     const orders::RoomTableState &state) const;

    // "Table 4", "Emporte 12", or "Table en attente" without numbers.
    static QString kitchenLabel(const orders::RoomTableState &state);
    // The first line of a takeaway's production tickets: "A EMPORTER 12" by the day's
    // number (else the shown one), "A EMPORTER EN ATTENTE" without; nothing for a table.
    static std::optional<QString> takeawayHeader(const orders::RoomTableState &state);

private:
    void appendKitchenSection(QList<RoomTicketLine> &out, const PrinterTicketLayoutConfig &layout,
                              const QList<orders::RoomOrderLine> &lines, const QString &sectionTitle,
                              bool withTitle) const;

    RoomTicketFormatter m_formatter;
    bool m_includeConstituents;
};

} // namespace printing
