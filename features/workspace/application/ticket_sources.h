#pragma once

#include "orders_filters_store.h"

#include "features/orders/domain/room_table_state.h"
#include "features/payment/domain/cash_register_settings.h"
#include "features/printing/domain/printer_queued_job.h"
#include "platform/state/async_value.h"
#include "platform/state/subscription.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <optional>
#include <vector>

namespace state {
class ProviderContainer;
}

namespace workspace {

// What the orders page lists and shows beside it: the closed sessions (their first rows,
// then the whole list), the tables' suffixes, the print queue and the cash settings. Each
// new value is kept and announced.
class TicketSources : public QObject {
    Q_OBJECT

public:
    TicketSources(state::ProviderContainer &container, ErrorReporter report, QObject *parent = nullptr);
    ~TicketSources() override;

    void start();

    // False while only the first rows of the list are in (or none yet): the figures, which
    // need every row, are not known.
    bool listComplete() const { return m_listComplete; }
    const QList<orders::RoomTableState> &recent() const { return m_recent; }
    const QHash<QString, QString> &suffixes() const { return m_suffixes; }
    std::optional<QString> suffixFor(const QString &sessionId) const;
    const QList<printing::PrinterQueuedJob> &queuedJobs() const { return m_jobs; }
    const payment::CashRegisterSettings &cashSettings() const { return m_cashSettings; }
    QDateTime now() const;

signals:
    void changed();

private:
    void showFirstRows(const state::AsyncValue<QList<orders::RoomTableState>> &value);
    void showWholeList(const state::AsyncValue<QList<orders::RoomTableState>> &value);
    void dropFirstRows();

    state::ProviderContainer &m_container;
    ErrorReporter m_report;
    std::vector<state::Subscription> m_subscriptions;
    // The first rows' own stream, dropped once the whole list is in.
    std::optional<state::Subscription> m_firstRows;
    bool m_listComplete = false;
    bool m_firstRowsFailed = false;
    QList<orders::RoomTableState> m_recent;
    QHash<QString, QString> m_suffixes;
    QList<printing::PrinterQueuedJob> m_jobs;
    payment::CashRegisterSettings m_cashSettings;
};

} // namespace workspace
