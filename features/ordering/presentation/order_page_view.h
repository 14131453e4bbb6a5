#pragma once

#include "order_kinds.h"
#include "order_print_state.h"

#include "features/orders/domain/room_table_state.h"
#include "features/printing/domain/order_sync_status.h"

#include <QList>
#include <QString>

namespace ordering {

using ChipTone = OrderKinds::ChipTone;

struct OrderPageChip {
    QString icon;
    QString label;
    ChipTone tone = ChipTone::Neutral;
};

struct OrderPrintSituation {
    int pendingLineCount = 0;
    printing::OrderSyncUiStatus summary;
    QList<printing::FailedPrintRetryCandidate> barCandidates;
    QList<printing::FailedPrintRetryCandidate> kitchenCandidates;
    bool barPending = false;
    bool kitchenPending = false;

    bool barBusy() const { return barPending || !barCandidates.isEmpty(); }
    bool kitchenBusy() const { return kitchenPending || !kitchenCandidates.isEmpty(); }
    int candidateCount() const { return int(barCandidates.size() + kitchenCandidates.size()); }
};

// A supplement or cancellation line rather than an ordered article.
bool isCorrectionLine(const orders::RoomOrderLine &line);

QString orderPageTitle(const orders::RoomTableState &session);
QList<OrderPageChip> orderPageChips(const orders::RoomTableState &session, const OrderPrintSituation &print);

enum class SectionHeading { inlineLabel, card };

struct OrderLineSection {
    QString title;
    QString subtitle;
    QString icon;
    SectionHeading heading = SectionHeading::inlineLabel;
    bool highlighted = false;
    // Display lines: equal lines grouped onto the first, quantities summed.
    QList<orders::RoomOrderLine> lines;
    qint64 count = 0;
};
// The five sections in order, empty ones left out.
QList<OrderLineSection> orderLineSections(const QList<orders::RoomOrderLine> &lines);

struct SendButtonLabel {
    int badgeCount = 0;
    bool isActive = false;
    QString buttonText;
    // A tap retries the failed tickets rather than sending.
    bool retries = false;
};
// retryInFlight: a retry of the bar or the kitchen runs from the menu.
SendButtonLabel sendButtonLabel(const OrderPrintSituation &print, bool sendInFlight, bool retryInFlight = false);

struct PrintMenuEntry {
    QString label;
    OrderKinds::PrintMenuAction value = OrderKinds::PrintMenuAction::PrintNote;
    bool enabled = false;
};
struct PrintMenuFlags {
    bool bar = false;
    bool kitchen = false;
    bool cash = false;
};
QList<PrintMenuEntry> printMenuEntries(const orders::RoomTableState &session, const OrderPrintSituation &print,
                                       PrintMenuFlags flags);

// Empty for the end-of-order path: no line, no cover (dine-in), no note, customer or delivery time.
bool isEmptySession(const orders::RoomTableState &session);

} // namespace ordering
