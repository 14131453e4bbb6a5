/*
 * Turns order lines into tickets and hands them to the print queue for the printer of a role.
 * Production tickets first settle the lines that other tickets already carry, then are grouped,
 * formatted and enqueued, and the lines with a confirmed outcome are marked as sent. Receipts and
 * suite claims are enqueued without that marking, and previews stop at the document. The
 * coroutines hold a shared reference to the service, so it must be owned by a shared_ptr. Some
 * collaborators are optional, and a step that needs an absent one is skipped or takes a default.
 */
#include "room_print_service.h"

#include "features/restaurant/domain/restaurant_display_name.h"

#include "escpos_ticket_encoder.h"
#include "kitchen_ticket_formatter.h"
#include "room_ticket_formatter.h"
#include "thermal_printer_codec.h"

#include "core/time/clock.h"
#include "features/orders/application/room_order_print_actions.h"
#include "features/orders/domain/room_order_line_display.h"
#include "features/orders/domain/room_order_send_status.h"
#include "features/orders/domain/room_table_state_labels.h"
#include "features/printing/data/firestore_print_job_store.h"
#include "features/printing/domain/printed_line_rule.h"

#include <QCoro/QCoroTask>

#include <algorithm>

namespace printing {

namespace {

using orders::RoomOrderLine;
using orders::RoomOrderLineType;
using orders::RoomTableState;

// Goes into the request's ticket kind and into its idempotency payload, so a change of this text
// also changes the payload of a claim.
const QString kSuiteClaimKind = QStringLiteral("Reclamation suite");
const QString kAlreadyPrintedMessage = QStringLiteral("Ticket deja imprime.");
const QString kBeingPrintedMessage =
    QStringLiteral("Un ticket en cours d'impression porte deja ces lignes : renvoyez dans un instant.");
const QString kSupersededMessage =
    QStringLiteral("Ticket non imprime : ses lignes partent sur le ticket de la table rejointe.");
const QString kBeingPrintedCode = QStringLiteral("printer_lines_being_printed");
// Away from the server no device knows what another printed: lines wait rather than risk
// a second ticket.
const QString kServerAwayMessage =
    QStringLiteral("Serveur injoignable : rien n'est imprime, les lignes restent a envoyer jusqu'a son retour.");
const QString kServerAwayCode = QStringLiteral("server_unreachable");

// How one kind of line is presented: the bar formatter gets barSubtitle, the kitchen formatter
// gets kitchenTitle and kitchenSection. New dishes have no section, hence the optional.
struct LineGroup {
    RoomOrderLineType type;
    QString barSubtitle;
    QString kitchenTitle;
    std::optional<QString> kitchenSection;
};

// Printed in this order: what is taken back first, then the new dishes, then the extras.
const std::array<LineGroup, 4> kGroups{{
    {RoomOrderLineType::productCancellation, QStringLiteral("ANNULATION"), QStringLiteral("ANNULATION"),
     QStringLiteral("ANNULATION")},
    {RoomOrderLineType::supplementRemoval, QStringLiteral("ANNULATION SUPPLEMENT"),
     QStringLiteral("CORRECTION SUPPLEMENTS"), QStringLiteral("ANNULATION SUPPLEMENT")},
    {RoomOrderLineType::product, QStringLiteral("COMMANDE BAR"), QStringLiteral("COMMANDE CUISINE"), std::nullopt},
    {RoomOrderLineType::supplementAddition, QStringLiteral("AJOUT SUPPLEMENT"), QStringLiteral("CORRECTION SUPPLEMENTS"),
     QStringLiteral("AJOUT SUPPLEMENT")},
}};

// Folds the remaining line types into product, so a line always belongs to exactly one entry of
// kGroups and none is left off the paper.
RoomOrderLineType groupTypeOf(const RoomOrderLine &line)
{
    switch (line.lineType) {
    case RoomOrderLineType::productCancellation:
    case RoomOrderLineType::supplementRemoval:
    case RoomOrderLineType::supplementAddition:
        return line.lineType;
    default:
        return RoomOrderLineType::product;
    }
}

// Trims, drops blanks and duplicates, and sorts: the ids "b", " a" and "b" give "a", "b". The
// result does not depend on the order in which the lines were added.
QStringList lineIdsOf(const QList<RoomOrderLine> &lines)
{
    QStringList ids;
    for (const RoomOrderLine &line : lines) {
        const QString id = line.id.trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Leaves the code and the sent ids at their defaults; refusals that carry a code, such as the one
// for an unreachable server, are built directly.
RoomPrintRoleResult refusal(PrinterRole role, QString message)
{
    return RoomPrintRoleResult{role, false, std::move(message)};
}

// Sorts its own copy and keeps duplicates, unlike lineIdsOf.
QStringList sortedIds(QStringList ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

RoomPrintRoleResult roleResult(PrinterRole role, const PrinterConnectionTestResult &result, QStringList sentLineIds)
{
    return RoomPrintRoleResult{role, result.success, result.message, result.code, result.attempts, std::move(sentLineIds)};
}

QString joinedMessages(const QList<RoomPrintRoleResult> &results)
{
    QStringList messages;
    for (const RoomPrintRoleResult &result : results)
        messages.append(result.message);
    return messages.join(QLatin1Char(' '));
}

} // namespace

// Decides whether the lines of a ticket may be marked as sent. The code can overrule the success
// flag both ways: printer_job_scheduled counts even when success is false, while
// printer_job_delegated and queued_for_retry do not count even when success is true.
bool isConfirmedPrintOutcome(const PrinterConnectionTestResult &result)
{
    if (result.code == QStringLiteral("printer_job_scheduled"))
        return true;
    return result.success && result.code != QStringLiteral("printer_job_delegated")
        && result.code != QStringLiteral("queued_for_retry");
}

RoomPrintService::RoomPrintService(Collaborators collaborators) : m_c(std::move(collaborators)) {}

void RoomPrintService::headWithRestaurant(OrderTicketOptions &options) const
{
    // Without a profile function the options stay as they were given.
    if (!m_c.profile)
        return;
    const restaurant::RestaurantProfile profile = m_c.profile();
    options.primaryHeader = restaurant::restaurantDisplayName(profile);
    // address stands in when addressLine1 is blank.
    const QString street = (profile.addressLine1.trimmed().isEmpty() ? profile.address : profile.addressLine1).trimmed();
    // The outer trim removes the joining space when one part is missing: a postal code without a
    // city leaves the code alone, and two blanks leave an empty text that the loop below skips.
    const QString town = (profile.postalCode.trimmed() + QLatin1Char(' ') + profile.city.trimmed()).trimmed();
    for (const QString &detail : {street, profile.addressLine2.trimmed(), town})
        if (!detail.isEmpty())
            options.headerDetails.append(detail);
    if (!profile.phone.trimmed().isEmpty())
        options.headerDetails.append(QStringLiteral("Tel : ") + profile.phone.trimmed());
}

// Without a coordinator there is no shared store to ask, and the answer is true so that printing
// is not held back.
bool RoomPrintService::reachesServer() const
{
    return !m_c.coordinator || m_c.coordinator->store()->reachesServer();
}

// The clock in microseconds makes the payloads of two deliberate requests differ even when their
// tickets are identical.
QString RoomPrintService::duplicateRequestToken() const
{
    return QString::number(m_c.clock->nowMicros());
}

// Makes one document for each entry of kGroups that has lines, in that order, together with the
// ids of the lines it stands for. A new dish and a cancelled one therefore give two documents, the
// cancellation first.
std::vector<RoomPrintService::ProductionDocument> RoomPrintService::buildProductionTicketDocuments(
    const PrinterTicketLayoutConfig &layout, const QList<RoomOrderLine> &lines, PrinterRole role,
    const RoomTableState &session) const
{
    const bool constituents = m_c.includeConstituents ? m_c.includeConstituents() : false;
    const RoomTicketFormatter formatter(m_c.clock);
    const KitchenTicketFormatter kitchen(m_c.clock, constituents);
    const QString label = orders::kitchenLabel(session);
    const bool takeaway = session.sessionKind == orders::OrderSessionKind::takeaway;
    OrderTicketOptions barOptions{.includeConstituents = constituents,
                                  .includeHeaderLabel = !takeaway,
                                  .includeTakeawayFooterDateTime = false,
                                  .primaryHeader = KitchenTicketFormatter::takeawayHeader(session)};
    // The restaurant's heading is added when takeawayHeader gave none, so it never replaces the
    // header of a takeaway order.
    if (!barOptions.primaryHeader)
        headWithRestaurant(barOptions);

    std::vector<ProductionDocument> documents;
    for (const LineGroup &group : kGroups) {
        QList<RoomOrderLine> members;
        for (const RoomOrderLine &line : lines) {
            if (groupTypeOf(line) == group.type)
                members.append(line);
        }
        if (members.isEmpty())
            continue;
        // The ids are taken before merging, so a merged line still names every line it stands for.
        const QStringList ids = lineIdsOf(members);
        // Merging is for display: equal lines may become one printed line, while ids still lists
        // the lines behind it.
        const QList<RoomOrderLine> merged = orders::groupRoomOrderLinesForDisplay(members);
        RoomTicketDocument document = role == PrinterRole::cuisine
            ? kitchen.buildKitchenTicketDocument(layout, merged, session, group.kitchenTitle, group.kitchenSection)
            : formatter.buildOrderTicket(layout, merged, session, label, group.barSubtitle, barOptions);
        documents.push_back(ProductionDocument{std::move(document), ids});
    }
    // A preview can come here without lines and still gets one document, with no ids.
    // printKitchenOrBar returns before this call when it has nothing to print.
    if (documents.empty()) {
        RoomTicketDocument document = role == PrinterRole::cuisine
            ? kitchen.buildKitchenTicketDocument(layout, {}, session)
            : formatter.buildOrderTicket(layout, {}, session, label, QStringLiteral("COMMANDE BAR"), barOptions);
        documents.push_back(ProductionDocument{std::move(document), {}});
    }
    return documents;
}

// Puts a blank line, a centred rule and another blank line between two documents, and nothing
// before the first or after the last: three documents get two rules, and an empty vector gives an
// empty document.
RoomTicketDocument RoomPrintService::mergeTicketDocuments(const std::vector<ProductionDocument> &documents)
{
    RoomTicketDocument merged;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        if (i > 0) {
            merged.lines.append(RoomTicketLine::blank());
            // The rule has a fixed 30 signs, because no paper width reaches this function.
            merged.lines.append(RoomTicketLine{ThermalPrinterCodec::normalize(QString(30, QLatin1Char('='))),
                                               RoomTicketAlign::center, TicketTextScale::normal});
            merged.lines.append(RoomTicketLine::blank());
        }
        merged.lines.append(documents[i].document.lines);
    }
    return merged;
}

// Describes a ticket by its role, table, label, kind, laid-out content and line ids, so a change
// in any of them gives a different payload. The role and the line ids are also read back:
// settleLinesOnOtherTickets uses them to learn what a job carries.
docdb::Map RoomPrintService::idempotencyPayloadForTicket(PrinterRole role, const RoomTableState &session,
                                                         const QString &ticketKind, const RoomTicketDocument &document,
                                                         const QStringList &lineIds,
                                                         const std::optional<QString> &duplicateRequestToken)
{
    docdb::Map payload{
        {QStringLiteral("role"), role.storageValue()},
        {QStringLiteral("tableId"), session.id},
        {QStringLiteral("ticketLabel"), orders::kitchenLabel(session)},
        {QStringLiteral("ticketKind"), ticketKind},
        {QStringLiteral("document"), document.toLaidOutDocument().toMap()},
    };
    // Cleaned and sorted here whatever the caller passed, so the same lines in another order give
    // the same payload.
    QStringList ids;
    for (const QString &id : lineIds) {
        if (!id.trimmed().isEmpty() && !ids.contains(id.trimmed()))
            ids.append(id.trimmed());
    }
    std::sort(ids.begin(), ids.end());
    // Optional keys are left out when there is nothing to put in them; a ticket without ids or
    // token has just the five base keys.
    if (!ids.isEmpty()) {
        docdb::Array values;
        for (const QString &id : ids)
            values.append(id);
        payload.insert(QStringLiteral("sourceLineIds"), values);
    }
    if (duplicateRequestToken && !duplicateRequestToken->isEmpty())
        payload.insert(QStringLiteral("duplicateRequestToken"), *duplicateRequestToken);
    return payload;
}

// Picks the queue's entry point by connection type: an embedded printer gets a rendered document,
// any other type gets ESC/POS bytes. Both are laid out for the paper width of the configuration.
QCoro::Task<PrinterConnectionTestResult> RoomPrintService::enqueueTicket(PrinterConfig config, PrinterRole role,
                                                                         RoomTicketDocument document,
                                                                         QString successMessage,
                                                                         PrintRequestOptions options)
{
    // Keeps the service alive while the coroutine is suspended, since the caller may drop its own
    // reference before the queue answers. shared_from_this() throws if no shared_ptr owns the
    // object.
    const Self self = shared_from_this();
    if (config.connectionType == PrinterConnectionType::embedded) {
        auto sending = self->m_c.queue->enqueueAndSendDocument(
            EscPosTicketEncoder::renderForEmbeddedPrinter(document, config.paperWidth), role, successMessage, options);
        co_return co_await sending;
    }
    auto sending = self->m_c.queue->enqueueAndSend(EscPosTicketEncoder::buildEscPosBytes(document, config.paperWidth),
                                                   role, successMessage, options);
    co_return co_await sending;
}

// Returns at once without print actions, without ids or for the caisse role, so callers may pass
// an empty list. An unavailable server is tolerated; any other exception reaches the caller.
QCoro::Task<void> RoomPrintService::markConfirmedLinesAsSent(QString tableId, QStringList lineIds, PrinterRole role)
{
    const Self self = shared_from_this();
    if (!self->m_c.printActions || lineIds.isEmpty() || role == PrinterRole::caisse)
        co_return;
    try {
        auto marking = self->m_c.printActions->markPendingLineIdsForRoleAsSent(tableId, lineIds, role);
        co_await marking;
    } catch (const docdb::CloudError &error) {
        // The server away: the ticket is printed and kept by the queue, which marks its lines
        // once the store has it.
        if (error.code() != docdb::codes::unavailable)
            throw;
    }
}

// Sorts the lines that other tickets carry into printed and printing, and withdraws waiting
// tickets that this one replaces. Lines found in neither list are left for the caller to print.
// Jobs come from the store and from this device's queue, and without a coordinator both lists stay
// empty.
QCoro::Task<RoomPrintService::CarriedLines> RoomPrintService::settleLinesOnOtherTickets(QList<RoomOrderLine> lines,
                                                                                       PrinterRole role,
                                                                                       QString tableId)
{
    const Self self = shared_from_this();
    CarriedLines carried;
    if (!self->m_c.coordinator)
        co_return carried;
    // Only lines still waiting for the role (reprinting sent lines is what was asked), and
    // none with an ingredient change: such a line is sent again under the id it printed with.
    QStringList wanted;
    // The rule is asked with the line's own id as the printed one: would this line be marked if a
    // ticket carrying it came out now?
    for (const RoomOrderLine &line : std::as_const(lines))
        if (line.ingredientAdjustments.isEmpty() && shouldMarkLineAsSentForPrintedJob(line, role, {line.id.trimmed()}))
            wanted.append(line.id.trimmed());
    if (wanted.isEmpty())
        co_return carried;
    // Wider than wanted, as it also holds the lines just left out. The test for a replaceable
    // ticket needs the full list: a waiting ticket with one wanted line and one left out is still
    // covered when both are on this ticket.
    const QStringList all = lineIdsOf(lines);
    // Printed here while the server was away, and not in the store yet. Taken before the
    // store's answer too: a kept ticket handed to the store while the read runs leaves the
    // device after the server answered, and would be in neither.
    const auto keptJobs = [&self, &wanted] {
        // Without a queue there is nothing kept on this device, and the list is empty.
        return self->m_c.queue ? self->m_c.queue->keptJobsCarryingLines(wanted) : QList<PrintJob>();
    };
    const QList<PrintJob> keptBefore = keptJobs();
    // Read from the store, not from this device's mirror: the ticket of a table merged
    // while it waited may print on another device at any moment. Only the tickets carrying
    // these lines are read, however many jobs the restaurant keeps.
    auto reading = self->m_c.coordinator->readJobsCarryingLines(wanted);
    QList<PrintJob> jobs = co_await reading;
    // The store's copy first: it is the one a withdrawal changes.
    for (const PrintJob &kept : keptJobs() + keptBefore) {
        // The search includes the jobs appended by this loop, so a job found in the store and in
        // both kept lists ends up once, as the store's copy.
        const bool known = std::any_of(jobs.cbegin(), jobs.cend(),
                                       [&kept](const PrintJob &job) { return job.printJobId == kept.printJobId; });
        if (!known)
            jobs.append(kept);
    }
    // Taken by copy because a withdrawal below replaces it with the state the store answers.
    for (PrintJob job : jobs) {
        // A cancelled ticket will not print its lines, and a ticket of another role says nothing
        // about this one, since a line can go to both the bar and the kitchen.
        if (job.status == PrintJobStatus::cancelled || queuedRoleFromValue(job.payload.value(QStringLiteral("role"))) != role)
            continue;
        const QStringList carriedIds = job.sourceLineIds();
        QStringList overlap;
        for (const QString &id : carriedIds)
            if (wanted.contains(id))
                overlap.append(id);
        if (overlap.isEmpty())
            continue;
        // A ticket may be withdrawn when it belongs to another table and this ticket has all its
        // lines. With a and b here, a waiting ticket for a can go, but one for a and c must stay,
        // or c would be lost.
        const bool supersedable = job.orderId.trimmed() != tableId
            && std::all_of(carriedIds.cbegin(), carriedIds.cend(), [&all](const QString &id) { return all.contains(id); });
        // Its claim may have lapsed while the link was down; this device knows better.
        const bool onPaperHere = self->m_c.queue && self->m_c.queue->isOnPaperUnrecorded(job.printJobId);
        if (supersedable && job.status != PrintJobStatus::printed && !onPaperHere) {
            // The waiting ticket of a table merged into this one: withdrawn in the store's
            // transaction, so it can no longer be claimed, unless a printer already has it.
            auto withdrawing = self->m_c.coordinator->store()->mutate(job, [now = self->m_c.clock->nowMicros()](const PrintJob &stored) {
                // A claim protects the ticket while it is younger than the lease. An older claim,
                // or one without a time, does not stop the withdrawal.
                const bool freshClaim = stored.status == PrintJobStatus::claimed && stored.claimedAt
                    && now - stored.claimedAt->micros < FirestorePrintJobStore::kClaimLeaseMicros;
                // Judged on the stored copy, because another device may have claimed or printed
                // the ticket since it was read. Returning it unchanged gives up the withdrawal.
                if (stored.status == PrintJobStatus::printed || stored.status == PrintJobStatus::cancelled || freshClaim)
                    return stored;
                return stored.copyWith(Instant{now}, {.status = PrintJobStatus::cancelled, .lastError = kSupersededMessage});
            });
            // The tests below use this answer: a withdrawn ticket is now cancelled and enters
            // neither list, so its lines print here, while a ticket another device took first
            // shows up as claimed or printed.
            job = co_await withdrawing;
        }
        // A ticket that is on paper here counts as printed whatever its stored status says, so its
        // lines are not printed twice.
        if (job.status == PrintJobStatus::printed || onPaperHere)
            carried.printed.append(overlap);
        else if (job.status == PrintJobStatus::claimed)
            carried.printing.append(overlap);
    }
    carried.printed.removeDuplicates();
    carried.printing.removeDuplicates();
    // A line on one printed ticket and one still printing counts as printed, so it no longer holds
    // up the rest.
    for (const QString &id : std::as_const(carried.printed))
        carried.printing.removeAll(id);
    co_return carried;
}

// Prints the lines of one production role for a table. The checks run in order, configuration,
// lines, then server, and each leaves before anything is enqueued. What other tickets carry is
// settled next, and the remaining lines are printed. lines is taken by value because printed ones
// are removed from it.
QCoro::Task<RoomPrintRoleResult> RoomPrintService::printKitchenOrBar(QList<RoomOrderLine> lines, PrinterRole role,
                                                                     RoomTableState session,
                                                                     std::optional<Instant> scheduledAt)
{
    const Self self = shared_from_this();
    auto fetching = self->m_c.settings->fetch();
    const PrinterSettings settings = co_await fetching;
    const PrinterConfig config = settings.configFor(role);
    if (!config.enabled || !config.hasConnectionDetails())
        co_return refusal(role, QStringLiteral("Aucune imprimante configuree pour ") + role.label() + QLatin1Char('.'));
    if (lines.isEmpty())
        co_return refusal(role, QStringLiteral("Aucune ligne a imprimer pour ") + role.label() + QLatin1Char('.'));
    if (!self->reachesServer())
        co_return RoomPrintRoleResult{role, false, kServerAwayMessage, kServerAwayCode};
    // A line another ticket printed is sent; while another ticket is printing some of
    // them, nothing prints: its outcome says what is left to send.
    auto checking = self->settleLinesOnOtherTickets(lines, role, session.id);
    const CarriedLines carried = co_await checking;
    // With a printed elsewhere and b still printing, a is marked as sent, nothing is printed and
    // the result names a. With a printed and b free, the ticket holds b alone and the result can
    // name both.
    if (!carried.printed.isEmpty() || !carried.printing.isEmpty()) {
        // Comes before the refusal below, so lines already on paper are marked even when this call
        // prints nothing.
        auto marking = self->markConfirmedLinesAsSent(session.id, carried.printed, role);
        co_await marking;
        lines.removeIf([&carried](const RoomOrderLine &line) { return carried.printed.contains(line.id.trimmed()); });
        if (!carried.printing.isEmpty())
            co_return RoomPrintRoleResult{role, false, kBeingPrintedMessage, kBeingPrintedCode, 0,
                                          sortedIds(carried.printed)};
        // Nothing left to print is a success with zero attempts, since the paper exists already.
        if (lines.isEmpty())
            co_return RoomPrintRoleResult{role, true, kAlreadyPrintedMessage, std::nullopt, 0,
                                          sortedIds(carried.printed)};
    }

    const std::vector<ProductionDocument> documents =
        self->buildProductionTicketDocuments(settings.layoutFor(role), lines, role, session);
    const QString successMessage = QStringLiteral("Impression envoyee vers ") + role.label() + QLatin1Char('.');
    const QString kind = role.ticketTitle();
    PrintRequestOptions options{.scheduledAt = scheduledAt,
                                .tableId = session.id,
                                .ticketKind = kind,
                                .ticketLabel = orders::kitchenLabel(session)};

    // An embedded printer gets the groups joined as one job, so their lines are confirmed or left
    // pending together.
    if (config.connectionType == PrinterConnectionType::embedded) {
        const RoomTicketDocument merged = mergeTicketDocuments(documents);
        const QStringList ids = lineIdsOf(lines);
        options.idempotencyPayload = idempotencyPayloadForTicket(role, session, kind, merged, ids);
        auto sending = self->enqueueTicket(config, role, merged, successMessage, options);
        const PrinterConnectionTestResult result = co_await sending;
        // Without a confirmed outcome the list is empty and the marking below returns at once.
        const QStringList sent = isConfirmedPrintOutcome(result) ? ids : QStringList();
        auto marking = self->markConfirmedLinesAsSent(session.id, sent, role);
        co_await marking;
        co_return roleResult(role, result, sortedIds(sent + carried.printed));
    }

    // One job per ticket, each naming only its own lines: a stop after a failed ticket
    // leaves the lines of the tickets not enqueued pending.
    PrinterConnectionTestResult last;
    QStringList sent;
    for (const ProductionDocument &document : documents) {
        // The payload is the one option that changes between tickets; schedule, table, kind and
        // label are shared.
        options.idempotencyPayload =
            idempotencyPayloadForTicket(role, session, kind, document.document, document.sourceLineIds);
        auto sending = self->enqueueTicket(config, role, document.document, successMessage, options);
        last = co_await sending;
        if (isConfirmedPrintOutcome(last))
            sent.append(document.sourceLineIds);
        // A scheduled job does not stop the loop, even with success false, in line with
        // isConfirmedPrintOutcome. If the cancellation ticket is confirmed and the dishes fail,
        // the cancelled lines are marked and the added extras are not enqueued.
        if (!last.success && last.code != QStringLiteral("printer_job_scheduled"))
            break;
    }
    // Done once after the loop, so the lines of tickets confirmed before a stop are marked as
    // well.
    auto marking = self->markConfirmedLinesAsSent(session.id, sent, role);
    co_await marking;
    // Success and message are those of the last ticket tried, while the ids cover all confirmed
    // tickets and the lines found printed elsewhere. A failed result can therefore still name sent
    // lines.
    co_return roleResult(role, last, sortedIds(sent + carried.printed));
}

// Used by printCashReceipt and by the preview, so both show the same receipt for the same settings
// and session.
RoomTicketDocument RoomPrintService::buildCashReceiptDocument(const PrinterSettings &settings,
                                                              const RoomTableState &session) const
{
    const QList<RoomOrderLine> lines = orders::buildVisibleSentProductLines(session.lines, true);
    const bool takeaway = session.sessionKind == orders::OrderSessionKind::takeaway;
    OrderTicketOptions options{.includeTotal = true,
                               .includeVatBreakdown = true,
                               .paperWidth = settings.configFor(PrinterRole::caisse).paperWidth};
    headWithRestaurant(options);
    return RoomTicketFormatter(m_c.clock).buildOrderTicket(settings.caisseLayout, lines, session,
                                                           orders::kitchenLabel(session),
                                                           takeaway ? QStringLiteral("A EMPORTER") : QStringLiteral("NOTE"),
                                                           options);
}

// Answers the queue's message, whether the print succeeded or failed. Unlike the production
// tickets, a receipt does not ask reachesServer first, so it goes to the queue even while the
// server is away.
QCoro::Task<QString> RoomPrintService::printCashReceipt(RoomTableState session, bool asDuplicateCopy)
{
    const Self self = shared_from_this();
    auto fetching = self->m_c.settings->fetch();
    const PrinterSettings settings = co_await fetching;
    const PrinterConfig config = settings.configFor(PrinterRole::caisse);
    if (!config.enabled || !config.hasConnectionDetails())
        co_return QStringLiteral("Aucune imprimante caisse configuree.");
    const RoomTicketDocument document = self->buildCashReceiptDocument(settings, session);
    const QString kind = PrinterRole(PrinterRole::caisse).ticketTitle();
    PrintRequestOptions options{.tableId = session.id, .ticketKind = kind, .ticketLabel = orders::kitchenLabel(session)};
    // The token is added for a duplicate copy only. A plain receipt asked again with the same
    // content has the same payload, while each duplicate gets its own.
    options.idempotencyPayload =
        idempotencyPayloadForTicket(PrinterRole::caisse, session, kind, document, lineIdsOf(session.lines),
                                    asDuplicateCopy ? std::optional<QString>(self->duplicateRequestToken()) : std::nullopt);
    const QString success = asDuplicateCopy ? QStringLiteral("Duplicata note imprime.") : QStringLiteral("Note imprimee.");
    auto sending = self->enqueueTicket(config, PrinterRole::caisse, document, success, options);
    const PrinterConnectionTestResult result = co_await sending;
    co_return result.message;
}

// Sends the kitchen a claim for dishes it already has. Both checks on the session come before the
// settings are fetched, so a claim that cannot apply costs no read.
QCoro::Task<RoomPrintRoleResult> RoomPrintService::printSuiteClaim(RoomTableState session)
{
    const Self self = shared_from_this();
    const PrinterRole kitchenRole = PrinterRole::cuisine;
    if (!orders::hasSuiteClaimTriggerEntree(session))
        co_return refusal(kitchenRole, QStringLiteral("Aucune entree deja envoyee pour reclamer une suite."));
    const QList<RoomOrderLine> claimable = orders::claimableSuiteLines(session);
    if (claimable.isEmpty())
        co_return refusal(kitchenRole, QStringLiteral("Aucune suite deja envoyee a reclamer."));
    auto fetching = self->m_c.settings->fetch();
    const PrinterSettings settings = co_await fetching;
    const PrinterConfig config = settings.configFor(kitchenRole);
    if (!config.enabled || !config.hasConnectionDetails())
        co_return refusal(kitchenRole, QStringLiteral("Aucune imprimante cuisine configuree."));
    // Claimed twice while away, the kitchen would get two claims.
    if (!self->reachesServer())
        co_return RoomPrintRoleResult{kitchenRole, false, kServerAwayMessage, kServerAwayCode};

    const QList<RoomOrderLine> merged = orders::groupRoomOrderLinesForDisplay(claimable);
    const bool constituents = self->m_c.includeConstituents ? self->m_c.includeConstituents() : false;
    const RoomTicketDocument document =
        KitchenTicketFormatter(self->m_c.clock, constituents).buildSuiteClaimTicketDocument(settings.cuisineLayout, merged, session);
    PrintRequestOptions options{.tableId = session.id, .ticketKind = kSuiteClaimKind, .ticketLabel = orders::kitchenLabel(session)};
    // The token is always given, because a second claim for the same dishes is a request of its
    // own and must not look like a repeat of the first.
    options.idempotencyPayload = idempotencyPayloadForTicket(kitchenRole, session, kSuiteClaimKind, document,
                                                             lineIdsOf(merged), self->duplicateRequestToken());
    auto sending = self->enqueueTicket(config, kitchenRole, document, QStringLiteral("Reclamation suite envoyee en cuisine."),
                                       options);
    const PrinterConnectionTestResult result = co_await sending;
    // No ids are reported, since a claim does not mark any line as sent.
    co_return roleResult(kitchenRole, result, {});
}

// Splits the lines between bar and kitchen and runs printKitchenOrBar for each side that has some.
// One side failing with a result does not stop the other, and the batch message joins both texts.
QCoro::Task<RoomPrintBatchResult> RoomPrintService::printAllPending(QList<RoomOrderLine> lines,
                                                                    std::optional<Instant> scheduledAt,
                                                                    RoomTableState session)
{
    const Self self = shared_from_this();
    if (lines.isEmpty())
        co_return RoomPrintBatchResult{{}, QStringLiteral("Aucune ligne en attente a imprimer.")};
    // Asked once for the whole batch, so the page gets a single message; printKitchenOrBar asks
    // again after its own fetch, as the link can drop in between.
    if (!self->reachesServer())
        co_return RoomPrintBatchResult{{}, kServerAwayMessage};
    QList<RoomOrderLine> barLines;
    QList<RoomOrderLine> kitchenLines;
    for (const RoomOrderLine &line : lines) {
        // Two separate tests, so a line routed to both roles is printed on both sides.
        if (line.routesToPrinterRole(PrinterRole(PrinterRole::bar).storageValue()))
            barLines.append(line);
        if (line.routesToPrinterRole(PrinterRole(PrinterRole::cuisine).storageValue()))
            kitchenLines.append(line);
    }
    // Both start at once: a printer that does not answer never holds up the other.
    std::optional<QCoro::Task<RoomPrintRoleResult>> bar;
    std::optional<QCoro::Task<RoomPrintRoleResult>> kitchen;
    if (!barLines.isEmpty())
        bar.emplace(self->printKitchenOrBar(barLines, PrinterRole::bar, session, scheduledAt));
    if (!kitchenLines.isEmpty())
        kitchen.emplace(self->printKitchenOrBar(kitchenLines, PrinterRole::cuisine, session, scheduledAt));
    // The tasks have been running since they were created. Awaiting the bar first settles the
    // order of results and messages, not the order of printing.
    QList<RoomPrintRoleResult> results;
    if (bar)
        results.append(co_await std::move(*bar));
    if (kitchen)
        results.append(co_await std::move(*kitchen));
    // Reached when none of the lines is routed to the bar or the kitchen.
    if (results.isEmpty())
        co_return RoomPrintBatchResult{{}, QStringLiteral("Aucune imprimante de production concernee.")};
    co_return RoomPrintBatchResult{results, joinedMessages(results)};
}

// Rebuilds the scheduled production tickets of a table from its present lines. The earliest former
// time serves for all of them: jobs set for 19:30 and 19:45 are both replaced at 19:30. Jobs
// without a time are ignored when choosing it, and if none has one, nothing is cancelled.
QCoro::Task<RoomPrintBatchResult> RoomPrintService::replaceScheduledProductionPrints(QList<PrinterQueuedJob> scheduledJobs,
                                                                                     RoomTableState session)
{
    const Self self = shared_from_this();
    std::optional<Instant> schedule;
    QList<PrinterRole::Value> roles;
    for (const PrinterQueuedJob &job : scheduledJobs) {
        if (!job.scheduledAt)
            continue;
        if (!schedule || *job.scheduledAt < *schedule)
            schedule = job.scheduledAt;
    }
    if (!schedule)
        co_return RoomPrintBatchResult{{}, QStringLiteral("Aucune impression programmee a remplacer.")};
    // Going through the role values lists each role once and in a fixed order, however many jobs
    // it had. A role without a job in the list is not added.
    for (const PrinterRole::Value role : PrinterRole::values) {
        const bool present = std::any_of(scheduledJobs.cbegin(), scheduledJobs.cend(),
                                         [role](const PrinterQueuedJob &job) { return job.role == role; });
        if (present)
            roles.append(role);
    }
    // The old jobs go before new ones are enqueued, otherwise both could print. An exception here
    // ends the method with nothing new enqueued.
    auto cancelling = self->m_c.queue->cancelScheduledJobsForTable(session.id);
    co_await cancelling;

    QList<RoomPrintRoleResult> results;
    for (const PrinterRole::Value role : roles) {
        // Receipts are not production tickets and are not rebuilt here.
        if (role == PrinterRole::caisse)
            continue;
        QList<RoomOrderLine> lines;
        // The lines come from the session and not from the old jobs, so changes made since the
        // scheduling are taken in.
        for (const RoomOrderLine &line : session.lines) {
            if (line.routesToPrinterRole(PrinterRole(role).storageValue()))
                lines.append(line);
        }
        if (lines.isEmpty())
            continue;
        // Roles are handled one after the other here, each awaited before the next starts, and the
        // former time is passed on as the schedule.
        auto printing = self->printKitchenOrBar(lines, role, session, schedule);
        results.append(co_await printing);
    }
    // Reached when no former production role has lines left; the old jobs stay cancelled.
    if (results.isEmpty())
        co_return RoomPrintBatchResult{{}, QStringLiteral("Plus aucune ligne de production a programmer.")};
    co_return RoomPrintBatchResult{results, QStringLiteral("Impression programmee mise a jour. ") + joinedMessages(results)};
}

// Builds what would be printed without fetching or sending anything. Production tickets are shown
// joined, as an embedded printer gets them, although other printers receive them as separate jobs.
RoomTicketDocument RoomPrintService::buildPreview(RoomTicketPreviewMode mode, const RoomTableState &session,
                                                  bool includeHistory) const
{
    // Without a snapshot function the preview falls back to empty settings.
    const PrinterSettings settings = m_c.settingsSnapshot ? m_c.settingsSnapshot() : PrinterSettings::empty();
    if (mode == RoomTicketPreviewMode::caisse)
        return buildCashReceiptDocument(settings, session);
    const PrinterRole role = mode == RoomTicketPreviewMode::bar ? PrinterRole::bar : PrinterRole::cuisine;
    QList<RoomOrderLine> lines;
    // With history the preview takes all the session's lines routed to the role; without it, those
    // still pending for that role.
    if (includeHistory) {
        for (const RoomOrderLine &line : session.lines) {
            if (line.routesToPrinterRole(role.storageValue()))
                lines.append(line);
        }
    } else {
        lines = orders::pendingLinesForRole(session, role);
    }
    return mergeTicketDocuments(buildProductionTicketDocuments(settings.layoutFor(role), lines, role, session));
}

} // namespace printing
