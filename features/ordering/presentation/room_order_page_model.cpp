#include "room_order_page_model.h"

#include "core/format/french_format.h"
#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/widgets/kit/page_kit.h"
#include "features/orders/application/room_order_providers.h"
#include "features/orders/domain/room_order_send_status.h"
#include "features/printing/application/order_sync_status_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "platform/state/provider_container.h"

namespace orders {

namespace {

QString toneName(ChipTone tone)
{
    switch (tone) {
    case ChipTone::warning:
        return QStringLiteral("warning");
    case ChipTone::accent:
        return QStringLiteral("accent");
    case ChipTone::neutral:
        break;
    }
    return QStringLiteral("neutral");
}

} // namespace

RoomOrderPageModel::RoomOrderPageModel(QObject *parent) : ScopedViewModel(parent), m_overlays(new OverlayChannel(this)),
      m_sections(new OrderSectionsModel(this)), m_sendMenu(new OrderSendMenu(this)),
      m_sessionBar(new OrderSessionBar(this))
{
    connect(m_sessionBar, &OrderSessionBar::actionChosen, this, [this](const QString &action) { runBarAction(action); });
    connect(m_sendMenu, &OrderSendMenu::sendRequested, this, [this] { runSend(); });
    connect(m_sendMenu, &OrderSendMenu::entryChosen, this, [this](const QString &value) { runMenuEntry(value); });
    showSendMenu();
}

RoomOrderPageModel::~RoomOrderPageModel()
{
    m_guard.unmount();
    if (m_pickerClosed)
        m_pickerClosed->setValue();
}

void RoomOrderPageModel::setTableId(const QString &id)
{
    if (id == m_tableId)
        return;
    m_tableId = id;
    emit tableIdChanged();
    follow();
}

void RoomOrderPageModel::scopeAttached()
{
    follow();
}

void RoomOrderPageModel::follow()
{
    m_subscriptions.clear();
    if (!container() || m_tableId.isEmpty())
        return;
    m_session = container()->read(roomTableProvider(m_tableId));
    m_seenOpen = m_session && !m_session->isClosed;
    m_subscriptions.push_back(container()->listen(
        roomTableProvider(m_tableId), [this](const std::optional<RoomTableState> &session) { onSessionChanged(session); }));
    const auto onChange = [this](const auto &) { rebuild(); };
    m_subscriptions.push_back(container()->listen(printing::printerQueuedJobsForTableProvider(m_tableId), onChange));
    m_subscriptions.push_back(container()->listen(printing::syncPrintJobsStreamProvider, onChange));
    rebuild();
}

void RoomOrderPageModel::onSessionChanged(const std::optional<RoomTableState> &session)
{
    // The stream of this device's close may come before or after the close's own result
    // (the embedded store shows a write before it answers): an open session seen
    // earlier, even across a gap, is what a closed copy closes.
    const bool closedNow = m_seenOpen && session && session->isClosed;
    if (session && !session->isClosed)
        m_seenOpen = true;
    // The store's echo of a change this page already shows (the same stored revision) moves
    // nothing on it.
    const bool echo = session && m_session && session->revision > 0 && session->revision == m_session->revision
        && session->isClosed == m_session->isClosed;
    m_session = session;
    if (!echo)
        rebuild();
    if (closedNow)
        requestClose();
}

void RoomOrderPageModel::requestClose()
{
    // The close of this device and the stream's copy of it leave the page once.
    if (m_closing)
        return;
    m_closing = true;
    emit closeRequested();
}

void RoomOrderPageModel::rebuild()
{
    m_print = readPrintSituation(m_session);
    rebuildSections();
    showSendMenu();
    showSessionBar();
    emit changed();
}

QList<printing::PrinterQueuedJob> RoomOrderPageModel::queuedJobs() const
{
    return container() ? container()->read(printing::printerQueuedJobsForTableProvider(m_tableId))
                       : QList<printing::PrinterQueuedJob>{};
}

QList<printing::PrintJob> RoomOrderPageModel::cloudJobs() const
{
    if (!container())
        return {};
    const auto jobs = container()->read(printing::syncPrintJobsStreamProvider);
    return jobs.valueOrNull() ? *jobs.valueOrNull() : QList<printing::PrintJob>{};
}

OrderPrintSituation RoomOrderPageModel::readPrintSituation(const std::optional<RoomTableState> &session) const
{
    OrderPrintSituation print;
    if (!session || !container())
        return print;
    const auto queued = queuedJobs();
    const auto cloud = cloudJobs();
    print.pendingLineCount = int(pendingLinesForAll(*session).size());
    print.summary = container()->read(printing::orderSyncStatusProvider(m_tableId));
    print.barCandidates = failedPrintRetryCandidatesForRole(cloud, queued, catalog::PrinterRole::bar, m_tableId);
    print.kitchenCandidates = failedPrintRetryCandidatesForRole(cloud, queued, catalog::PrinterRole::cuisine, m_tableId);
    print.barPending = hasPendingPrintForRole(cloud, queued, catalog::PrinterRole::bar, m_tableId);
    print.kitchenPending = hasPendingPrintForRole(cloud, queued, catalog::PrinterRole::cuisine, m_tableId);
    return print;
}

QString RoomOrderPageModel::title() const
{
    return m_session ? orderPageTitle(*m_session) : QStringLiteral("Commande");
}

QString RoomOrderPageModel::totalText() const
{
    if (!takeaway())
        return {};
    // What the customer pays: a ticket reopened after its discount shows the discounted total.
    return QStringLiteral("Total commande : ") + core::formatFixed(m_session->payableTotal(), 2) + QStringLiteral(" EUR");
}

QVariantList RoomOrderPageModel::chips() const
{
    QVariantList list;
    if (!m_session)
        return list;
    for (const auto &chip : orderPageChips(*m_session, m_print))
        list.append(QVariantMap{{QStringLiteral("icon"), chip.icon},
                                {QStringLiteral("label"), chip.label},
                                {QStringLiteral("tone"), toneName(chip.tone)}});
    return list;
}

void RoomOrderPageModel::rebuildSections()
{
    if (!m_session || !container()) {
        m_sections->setSections({});
        return;
    }
    const auto states = linePrintQueueStates(queuedJobs(), printing::Instant{services().clock->nowMicros()});
    m_sections->setSections(orderSectionRows(*m_session, states));
}

void RoomOrderPageModel::showSendMenu()
{
    const auto entries = m_session ? printMenuEntries(latestSession(), m_print, m_flags) : QList<PrintMenuEntry>{};
    m_sendMenu->show(sendButtonLabel(m_print, m_sendAll), menuEnabled(), entries);
}

RoomOrderPageModel::Services RoomOrderPageModel::services() const
{
    Services s;
    s.clock = container() ? container()->read(core::clockProvider) : std::make_shared<core::SystemClock>();
    if (!container())
        return s;
    s.controller = container()->read(roomOrderControllerProvider);
    s.production = container()->read(printing::orderProductionServiceProvider);
    const auto messenger = container()->read(kit::snackBarMessengerProvider);
    s.show = [guard = m_guard, messenger](const QString &text) {
        if (guard.isMounted() && !text.trimmed().isEmpty())
            messenger->show(text);
    };
    return s;
}

RoomTableState RoomOrderPageModel::latestSession() const
{
    if (container())
        if (const auto current = container()->read(roomTableProvider(m_tableId)))
            return *current;
    return m_session.value_or(RoomTableState{});
}

} // namespace orders
