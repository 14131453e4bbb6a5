#pragma once

#include "features/printing/application/print_coordinator_service.h"
#include "features/printing/application/printer_job_queue_service.h"
#include "features/printing/application/room_ticket_formatter.h"
#include "features/printing/domain/printer_settings.h"
#include "features/printing/domain/room_ticket_document.h"
#include "features/printing/domain/room_ticket_preview_mode.h"

#include "features/orders/domain/room_table_state.h"
#include "features/restaurant/domain/restaurant_profile.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace orders {
class RoomOrderPrintActions;
}

namespace printing {

struct RoomPrintRoleResult {
    PrinterRole role;
    bool success = false;
    QString message;
    std::optional<QString> code = {};
    int count = 0;
    // The order lines of the tickets the queue confirmed (printed or scheduled).
    QStringList sentLineIds = {};
};

struct RoomPrintBatchResult {
    QList<RoomPrintRoleResult> results;
    QString message;
};

// The one way to print an order session: production tickets per role, the customer
// note, the suite claim, scheduled prints and previews. Every ticket goes through the
// queue with its content identity, so a repeated request never prints twice; the lines
// of confirmed tickets are marked as sent through the order controller.
class RoomPrintService : public std::enable_shared_from_this<RoomPrintService> {
public:
    struct Collaborators {
        std::shared_ptr<PrinterJobQueueService> queue;
        std::shared_ptr<PrinterSettingsStore> settings;
        // The latest printer settings, for previews.
        std::function<PrinterSettings()> settingsSnapshot;
        std::function<bool()> includeConstituents;
        std::shared_ptr<const core::Clock> clock;
        // Absent: the page marks the lines itself.
        std::shared_ptr<orders::RoomOrderPrintActions> printActions;
        // The shared jobs as stored: lines another ticket printed or is printing are left
        // out, the waiting ticket of a table merged into this one withdrawn, and no order
        // line is printed while their store is away from its server; absent: none of these.
        std::shared_ptr<PrintCoordinatorService> coordinator = nullptr;
        // The restaurant that heads the note, its previews and the bar tickets; absent: the
        // product's name alone.
        std::function<restaurant::RestaurantProfile()> profile = nullptr;
    };

    explicit RoomPrintService(Collaborators collaborators);

    QCoro::Task<RoomPrintRoleResult> printKitchenOrBar(QList<orders::RoomOrderLine> lines, PrinterRole role,
                                                       orders::RoomTableState session,
                                                       std::optional<Instant> scheduledAt = std::nullopt);
    QCoro::Task<QString> printCashReceipt(orders::RoomTableState session, bool asDuplicateCopy = false);
    QCoro::Task<RoomPrintRoleResult> printSuiteClaim(orders::RoomTableState session);
    QCoro::Task<RoomPrintBatchResult> printAllPending(QList<orders::RoomOrderLine> lines,
                                                      std::optional<Instant> scheduledAt,
                                                      orders::RoomTableState session);
    QCoro::Task<RoomPrintBatchResult> replaceScheduledProductionPrints(QList<PrinterQueuedJob> scheduledJobs,
                                                                       orders::RoomTableState session);
    RoomTicketDocument buildPreview(RoomTicketPreviewMode mode, const orders::RoomTableState &session,
                                    bool includeHistory = false) const;

    // A role's production ticket and the order lines it was laid out from.
    struct ProductionDocument {
        RoomTicketDocument document;
        QStringList sourceLineIds;
    };
    std::vector<ProductionDocument> buildProductionTicketDocuments(const PrinterTicketLayoutConfig &layout,
                                                                   const QList<orders::RoomOrderLine> &lines,
                                                                   PrinterRole role,
                                                                   const orders::RoomTableState &session) const;
    static RoomTicketDocument mergeTicketDocuments(const std::vector<ProductionDocument> &documents);
    // The ticket's identity: the laid-out lines (not cut to any paper, so a wrapped date
    // line is masked like any other), the role, order, label, kind and order lines.
    static docdb::Map idempotencyPayloadForTicket(PrinterRole role, const orders::RoomTableState &session,
                                                  const QString &ticketKind, const RoomTicketDocument &document,
                                                  const QStringList &lineIds,
                                                  const std::optional<QString> &duplicateRequestToken = std::nullopt);

private:
    using Self = std::shared_ptr<RoomPrintService>;

    // The restaurant's name, address and phone as a ticket's header.
    void headWithRestaurant(OrderTicketOptions &options) const;

    RoomTicketDocument buildCashReceiptDocument(const PrinterSettings &settings,
                                                const orders::RoomTableState &session) const;
    // One ticket to one role's printer, as a document or as ESC/POS bytes.
    QCoro::Task<PrinterConnectionTestResult> enqueueTicket(PrinterConfig config, PrinterRole role,
                                                           RoomTicketDocument document, QString successMessage,
                                                           PrintRequestOptions options);
    // The lines of `lines` a stored production ticket of the role printed or is printing;
    // a waiting ticket of another table that carries only such lines is withdrawn first.
    struct CarriedLines {
        QStringList printed;
        QStringList printing;
    };
    QCoro::Task<CarriedLines> settleLinesOnOtherTickets(QList<orders::RoomOrderLine> lines, PrinterRole role,
                                                        QString tableId);
    QCoro::Task<void> markConfirmedLinesAsSent(QString tableId, QStringList lineIds, PrinterRole role);
    QString duplicateRequestToken() const;
    bool reachesServer() const;

    Collaborators m_c;
};

// Whether a print result lets the order treat its lines as sent.
bool isConfirmedPrintOutcome(const PrinterConnectionTestResult &result);

} // namespace printing
