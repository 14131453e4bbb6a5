/*
 * Gathers the live data behind the tickets page: sessions, display suffixes, print jobs and cash
 * settings. start subscribes to each provider, and every update kept is stored and then announced
 * with changed. Sessions come from two streams: a short one fills the page early, then the whole
 * list takes over for good and the short one is dropped.
 */
#include "ticket_sources.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/application/room_table_duplicate_providers.h"
#include "features/payment/application/cash_register_settings_providers.h"
#include "features/printing/application/printer_job_queue_providers.h"
#include "platform/state/provider_container.h"

#include <QTimer>

namespace workspace {

namespace {

// Presence of a value decides, so an error or loading state without one gives the fallback.
template <typename T>
T valueOr(const state::AsyncValue<T> &value, T fallback)
{
    return value.hasValue() ? value.value() : fallback;
}

} // namespace

// The default settings serve until the stream delivers its own.
TicketSources::TicketSources(state::ProviderContainer &container, ErrorReporter report, QObject *parent)
    : QObject(parent), m_container(container), m_report(std::move(report)),
      m_cashSettings(payment::CashRegisterSettings::defaults())
{
}

// Covers a page closed before the whole list arrived, or before the deferred drop ran.
TicketSources::~TicketSources()
{
    dropFirstRows();
}

void TicketSources::start()
{
    const auto onFirstRows = [this](const state::AsyncValue<QList<orders::RoomTableState>> &value) {
        showFirstRows(value);
    };
    const auto onSessions = [this](const state::AsyncValue<QList<orders::RoomTableState>> &value) {
        showWholeList(value);
    };
    const auto onJobs = [this](const state::AsyncValue<QList<printing::PrinterQueuedJob>> &value) {
        m_jobs = valueOr(value, QList<printing::PrinterQueuedJob>());
        emit changed();
    };
    const auto onSettings = [this](const state::AsyncValue<payment::CashRegisterSettings> &value) {
        m_cashSettings = valueOr(value, payment::CashRegisterSettings::defaults());
        emit changed();
    };
    const auto onSuffixes = [this](const QHash<QString, QString> &value) {
        m_suffixes = value;
        emit changed();
    };
    // Listened to first: the store answers its short query before the whole list's.
    m_firstRows = m_container.listen(orders::recentClosedRoomTablesHeadProvider, onFirstRows, true);
    m_subscriptions.push_back(m_container.listen(orders::recentClosedRoomTablesProvider, onSessions, true));
    m_subscriptions.push_back(m_container.listen(orders::roomTableDisplaySuffixesProvider, onSuffixes, true));
    m_subscriptions.push_back(m_container.listen(printing::printerQueuedJobsProvider, onJobs, true));
    m_subscriptions.push_back(m_container.listen(payment::cashRegisterSettingsStreamProvider, onSettings, true));
}

QDateTime TicketSources::now() const
{
    // The clock counts microseconds and Qt takes milliseconds: 1500999 becomes 1500, the remainder
    // being cut off.
    return QDateTime::fromMSecsSinceEpoch(m_container.read(core::clockProvider)->nowMicros() / 1000);
}

std::optional<QString> TicketSources::suffixFor(const QString &sessionId) const
{
    const auto found = m_suffixes.constFind(sessionId);
    return found == m_suffixes.constEnd() ? std::nullopt : std::optional(*found);
}

void TicketSources::showFirstRows(const state::AsyncValue<QList<orders::RoomTableState>> &value)
{
    // Once the whole list is in, a late short answer would shrink it back to the first rows.
    if (m_listComplete || m_firstRowsFailed)
        return;
    if (value.hasError()) {
        // Nothing more from that stream: the page waits for the whole list.
        m_report(QStringLiteral("while loading the first tickets"), value.errorDetail());
        m_firstRowsFailed = true;
    }
    // Each value replaces the rows shown, so a change since the last one shows at once;
    // after a failure nothing of what came before stays.
    m_recent = valueOr(value, QList<orders::RoomTableState>());
    emit changed();
}

void TicketSources::showWholeList(const state::AsyncValue<QList<orders::RoomTableState>> &value)
{
    // While the whole list is loading, the first rows stay on screen. An error is not held back:
    // it counts as the list's answer, and without a value it empties the rows.
    if (value.isLoading() && !m_listComplete)
        return;
    if (!m_listComplete) {
        // Raised at once although the drop is deferred, so short answers arriving in between are
        // already ignored.
        m_listComplete = true;
        // Not from inside the container's notification.
        QTimer::singleShot(0, this, [this] { dropFirstRows(); });
    }
    m_recent = valueOr(value, QList<orders::RoomTableState>());
    emit changed();
}

void TicketSources::dropFirstRows()
{
    // Both the timer and the destructor may call this; the second call finds nothing to drop.
    if (!m_firstRows)
        return;
    // The subscription is released before the provider is invalidated, so that the refresh does
    // not come back to this object.
    m_firstRows.reset();
    // Not kept running for nobody: the next page reads its first rows afresh.
    m_container.invalidate(orders::recentClosedRoomTablesHeadProvider);
}

} // namespace workspace
