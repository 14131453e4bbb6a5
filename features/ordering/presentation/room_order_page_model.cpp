/*
 * Keeps the order page in step with its session and its print jobs. Setting the table id or
 * attaching the scope leads to follow, which reads the session, subscribes to it and to two print
 * sources, and rebuilds. Session updates pass through onSessionChanged, which skips echoes and
 * decides whether the page leaves; print updates go straight to rebuild. The parts are built
 * around the shared m_page, so it is filled before they are refreshed.
 */
#include "room_order_page_model.h"

#include "core/time/clock.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/domain/room_order_send_status.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "platform/state/provider_container.h"

namespace ordering {

namespace {

QList<printing::PrintJob> sharedJobs(state::ProviderContainer &providers)
{
    // Until the stream has a value, the shared jobs count as an empty list.
    const auto jobs = providers.read(printing::syncPrintJobsStreamProvider);
    return jobs.valueOrNull() ? *jobs.valueOrNull() : QList<printing::PrintJob>{};
}

OrderPrintSituation readPrintSituation(state::ProviderContainer &providers, const QString &tableId,
                                       const orders::RoomTableState &session, const QList<printing::PrinterQueuedJob> &queued)
{
    OrderPrintSituation print;
    // Both printer roles are judged on the same two job lists, so bar and kitchen never mix
    // different moments.
    const auto cloud = sharedJobs(providers);
    print.pendingLineCount = int(orders::pendingLinesForAll(session).size());
    print.summary = providers.read(printing::orderSyncStatusProvider(tableId));
    print.barCandidates = printing::failedPrintRetryCandidatesForRole(cloud, queued, catalog::PrinterRole::bar, tableId);
    print.kitchenCandidates = printing::failedPrintRetryCandidatesForRole(cloud, queued, catalog::PrinterRole::cuisine, tableId);
    print.barPending = printing::hasPendingPrintForRole(cloud, queued, catalog::PrinterRole::bar, tableId);
    print.kitchenPending = printing::hasPendingPrintForRole(cloud, queued, catalog::PrinterRole::cuisine, tableId);
    return print;
}

} // namespace

RoomOrderPageModel::RoomOrderPageModel(QObject *parent)
    : ScopedViewModel(parent), m_overlays(new OverlayChannel(this)),
      m_page(m_overlays, {[this] { return container(); }, [this] { rebuild(); },
                         [this] {
                             // Both the result of a close and the stream's copy of it can ask the
                             // page to leave; only the first request emits the signal.
                             if (m_leaving.leave())
                                 emit closeRequested();
                         }}),
      m_header(new OrderPageHeading(m_page, this)), m_sections(new OrderSectionsModel(this)),
      m_lines(new OrderLineActions(m_page, this)), m_sendMenu(new OrderSendMenu(m_page, this)),
      m_sessionBar(new OrderSessionBar(m_page, this)), m_picker(new OrderPickerDoor(m_page, this))
{
}

RoomOrderPageModel::~RoomOrderPageModel()
{
    // This comes first because dismissing the overlays can resume waiting flows, and they check
    // this guard before touching the page.
    m_page.guard.unmount();
    // What is still open is dismissed while the page's parts are all here; the flows
    // waiting on it find the page gone and stop.
    delete std::exchange(m_overlays, nullptr);
    m_picker->closed();
}

void RoomOrderPageModel::setTableId(const QString &id)
{
    if (id == m_page.tableId)
        return;
    m_page.tableId = id;
    emit tableIdChanged();
    // With no scope attached yet, this subscribes to nothing, and scopeAttached calls follow
    // again; the id and the scope may therefore come in either order.
    follow();
}

void RoomOrderPageModel::scopeAttached()
{
    follow();
}

void RoomOrderPageModel::follow()
{
    // The old table's subscriptions go first, otherwise its updates would be written into the new
    // table's page.
    m_subscriptions.clear();
    if (!container() || m_page.tableId.isEmpty())
        return;
    const QString tableId = m_page.tableId;
    m_page.session = container()->read(orders::roomTableProvider(tableId));
    // A session that is already closed when the page opens does not make it leave: only a close
    // that follows an open copy does.
    m_leaving.follow(m_page.session);
    m_subscriptions.push_back(container()->listen(
        orders::roomTableProvider(tableId), [this](const std::optional<orders::RoomTableState> &session) { onSessionChanged(session); }));
    const auto onChange = [this](const auto &) { rebuild(); };
    m_subscriptions.push_back(container()->listen(printing::printerQueuedJobsForTableProvider(tableId), onChange));
    m_subscriptions.push_back(container()->listen(printing::syncPrintJobsStreamProvider, onChange));
    rebuild();
}

void RoomOrderPageModel::onSessionChanged(const std::optional<orders::RoomTableState> &session)
{
    // This must see each update, echoes and gaps included, since it also records that an open
    // session was seen. Open, then missing, then closed still gives true.
    const bool closedNow = m_leaving.closes(session);
    // The store's echo of a change this page already shows (the same stored revision) moves
    // nothing on it.
    const auto &shown = m_page.session;
    // Revision 0 is never taken for an echo. With revision 7 open on the page, another open 7 is
    // skipped, while a closed 7 rebuilds. As shown refers to m_page.session, the comparison has to
    // come before the assignment below.
    const bool echo = session && shown && session->revision > 0 && session->revision == shown->revision
        && session->isClosed == shown->isClosed;
    m_page.session = session;
    if (!echo)
        rebuild();
    if (closedNow)
        m_page.close();
}

void RoomOrderPageModel::rebuild()
{
    auto *providers = container();
    if (m_page.session && providers) {
        const auto queued = providers->read(printing::printerQueuedJobsForTableProvider(m_page.tableId));
        m_page.print = readPrintSituation(*providers, m_page.tableId, *m_page.session, queued);
        // One clock reading serves all lines, so their queue states are judged at the same
        // instant.
        const auto now = printing::Instant{providers->read(core::clockProvider)->nowMicros()};
        m_sections->setSections(orderSectionRows(*m_page.session, linePrintQueueStates(queued, now)));
    } else {
        // Without a session the old print state and rows are cleared, so nothing of a vanished
        // table stays on screen.
        m_page.print = {};
        m_sections->setSections({});
    }
    // The parts refresh once the print state is in place, and changed comes last, so bindings that
    // react to it read parts already up to date.
    m_header->refresh();
    m_sendMenu->refresh();
    m_sessionBar->refresh();
    emit changed();
}

} // namespace ordering
