/*
 * Builds the detail map of a session for the side panel or a sheet, and carries out what the
 * detail's buttons ask for. The views pass session ids, not sessions: an operation looks its id up
 * among the recent sessions and does nothing to a ticket it cannot find there. The work itself
 * goes to TicketActions, which is created on first use and tied to the current controller.
 * Selection and preview mode are kept in the page's shared selection, so this class stores only
 * the side panel's map.
 */
#include "ticket_detail.h"

#include "ticket_views.h"

#include "features/payment/application/payment_flow_services.h"
#include "features/printing/application/room_print_service_providers.h"
#include "features/workspace/application/ticket_actions.h"
#include "features/workspace/domain/discount_input.h"
#include "features/workspace/domain/related_tickets.h"
#include "features/workspace/domain/ticket_print_jobs.h"
#include "platform/state/provider_container.h"

#include <QClipboard>
#include <QGuiApplication>

namespace workspace {

namespace {

using orders::RoomTableState;
using printing::RoomTicketPreviewMode;

// Checks the number from QML before the cast, since caisse is the highest value accepted. With the
// modes numbered 0 to 2, both -1 and 3 give nullopt.
std::optional<RoomTicketPreviewMode> previewModeOf(int mode)
{
    if (mode < 0 || mode > int(RoomTicketPreviewMode::caisse))
        return std::nullopt;
    return RoomTicketPreviewMode(mode);
}

} // namespace

TicketDetail::TicketDetail(OrdersPageContext &page, QObject *parent) : QObject(parent), m_page(page) {}

TicketDetail::~TicketDetail() = default;

void TicketDetail::refresh()
{
    const OrdersPageController *controller = m_page.controller;
    if (!controller)
        return;
    const std::optional<RoomTableState> &selected = controller->content().selected;
    // The map is emptied when there is no side panel or nothing is selected, so an earlier ticket
    // does not linger there. The signal below is emitted in either case, because selectedId and
    // previewMode notify through it too.
    m_shown = m_page.sidePanel && selected ? detailOf(*selected, m_page.selection()->previewMode()) : QVariantMap();
    emit changed();
}

QString TicketDetail::selectedId() const
{
    return m_page.selection() ? m_page.selection()->selectedId().value_or(QString()) : QString();
}

int TicketDetail::previewMode() const
{
    // The caisse mode is the fallback while there is no selection to ask.
    return int(m_page.selection() ? m_page.selection()->previewMode() : RoomTicketPreviewMode::caisse);
}

// Gathers everything the detail needs into one input and lets ticketDetailView turn it into a map.
// It expects the page's sources, container and controller to be in place.
QVariantMap TicketDetail::detailOf(const RoomTableState &ticket, RoomTicketPreviewMode mode) const
{
    const TicketSources &sources = *m_page.sources();
    TicketDetailInput input;
    input.ticket = ticket;
    input.suffix = sources.suffixFor(ticket.id);
    input.previewMode = mode;
    input.preview = m_page.container()->read(printing::roomPrintServiceProvider)->buildPreview(mode, ticket, true);
    input.jobs = jobsForTicket(sources.queuedJobs(), ticket.id);
    // The search covers the recent sessions, not the filtered list.
    input.related = findRelatedTickets(m_page.controller->content().recent, ticket);
    input.settings = sources.cashSettings();
    // Taken once, so all the print labels and colours of this detail are worked out for the same
    // moment.
    input.now = sources.now();
    return ticketDetailView(input);
}

QVariantMap TicketDetail::detailFor(const QString &sessionId, int previewMode) const
{
    const std::optional<RoomTableState> session = m_page.recentSession(sessionId);
    const std::optional<RoomTicketPreviewMode> mode = previewModeOf(previewMode);
    // An id that is not found or a mode out of range gives an empty map.
    if (!session || !mode)
        return {};
    return detailOf(*session, *mode);
}

void TicketDetail::select(const QString &sessionId)
{
    if (!m_page.selection())
        return;
    // The selection changes before the sheet is requested, so the sheet opens on a ticket that has
    // been selected.
    m_page.selection()->selectTicket(sessionId);
    if (!m_page.sidePanel)
        m_page.hooks().requestSheet(sessionId);
}

void TicketDetail::setPreviewMode(int mode)
{
    if (const auto value = previewModeOf(mode); value && m_page.selection())
        m_page.selection()->setPreviewMode(*value);
}

const TicketActions &TicketDetail::actions()
{
    // The actions are built from a particular controller, so they are kept only while the page
    // still has that one; a different pointer makes a new set.
    if (!m_actions || m_actionsFor != m_page.controller) {
        TicketActionServices services = TicketActionServices::fromContainer(*m_page.container());
        services.copyToClipboard = [](const QString &text) {
            if (auto *clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        };
        services.openOrderPage = m_page.hooks().openOrderPage;
        m_actions = std::make_unique<TicketActions>(*m_page.controller, std::move(services));
        m_actionsFor = m_page.controller;
    }
    return *m_actions;
}

void TicketDetail::run(TicketKinds::Action kind, const QString &sessionId)
{
    // Looked up when the button is pressed, so the action gets the session as the page has it now,
    // not the copy a sheet was drawn from.
    const std::optional<RoomTableState> session = m_page.recentSession(sessionId);
    if (!session)
        return;
    const TicketActions &ticket = actions();
    switch (TicketKinds::toDomain(kind)) {
    case TicketAction::printPreview:
        // Prints in the page's current preview mode; a mode that a sheet gave to detailFor plays
        // no part here.
        ticket.printPreviewTicket(*session, m_page.selection()->previewMode());
        break;
    case TicketAction::share:
        ticket.shareTicket(*session, m_page.sources()->suffixFor(sessionId));
        break;
    case TicketAction::printNote:
    case TicketAction::printDuplicateNote:
        // Both buttons print the same note; the flag is true only for the duplicate.
        ticket.printCashTicket(*session, kind == TicketKinds::Action::PrintDuplicateNote);
        break;
    case TicketAction::printBar:
        ticket.printProductionTicket(*session, printing::PrinterRole::bar);
        break;
    case TicketAction::printKitchen:
        ticket.printProductionTicket(*session, printing::PrinterRole::cuisine);
        break;
    case TicketAction::markUnpaid:
        ticket.markTicketUnpaid(*session);
        break;
    case TicketAction::clearDiscount:
        ticket.clearDiscount(*session);
        break;
    case TicketAction::openCashDrawer:
        // The drawer does not depend on the ticket, yet the id must still have been found above
        // for this to be reached.
        m_page.prints()->openCashDrawer();
        break;
    case TicketAction::retryFailed:
        ticket.retryFailedPrints(*session);
        break;
    case TicketAction::retryFailedNote:
        ticket.retryFailedPrintsForMode(*session, RoomTicketPreviewMode::caisse);
        break;
    case TicketAction::retryFailedBar:
        ticket.retryFailedPrintsForMode(*session, RoomTicketPreviewMode::bar);
        break;
    case TicketAction::retryFailedKitchen:
        ticket.retryFailedPrintsForMode(*session, RoomTicketPreviewMode::cuisine);
        break;
    case TicketAction::reopen:
        ticket.reopenTicket(*session);
        break;
    case TicketAction::duplicate:
        ticket.duplicateTicket(*session);
        break;
    // Chosen in the view: a payment menu, the discount sheet.
    case TicketAction::none:
    case TicketAction::markPaid:
    case TicketAction::openDiscount:
        break;
    }
}

void TicketDetail::markPaid(const QString &sessionId, const QString &methodKey)
{
    const std::optional<RoomTableState> session = m_page.recentSession(sessionId);
    if (!session)
        return;
    // Only enabled methods are searched, so a key that is unknown or has been disabled marks
    // nothing as paid.
    for (const payment::CashPaymentMethod &method : m_page.sources()->cashSettings().enabledPaymentMethods())
        if (method.key == methodKey) {
            actions().markTicketPaid(*session, method);
            return;
        }
}

void TicketDetail::applyDiscountChip(const QString &sessionId, double percent)
{
    // The highest allowed percentage is read at the moment of use and passed along with the
    // requested one.
    if (const std::optional<RoomTableState> session = m_page.recentSession(sessionId))
        actions().applyDiscountPercent(*session, percent, m_page.sources()->cashSettings().maxDiscountPercent);
}

QString TicketDetail::applyDiscountPercentText(const QString &sessionId, const QString &text)
{
    const std::optional<double> percent = parseDiscountInput(text);
    if (!percent)
        return kInvalidDiscountPercent;
    // Typed text takes the same path as a chip. The empty result below says that the text was
    // parsed; it is also returned when the session is not found.
    applyDiscountChip(sessionId, *percent);
    return {};
}

QString TicketDetail::applyDiscountAmountText(const QString &sessionId, const QString &text)
{
    // Parsed before the session is looked up, so text that cannot be read gets its message even
    // when the id is unknown.
    const std::optional<double> amount = parseDiscountInput(text);
    if (!amount)
        return kInvalidDiscountAmount;
    if (const std::optional<RoomTableState> session = m_page.recentSession(sessionId))
        actions().applyDiscountAmount(*session, *amount);
    return {};
}

} // namespace workspace
