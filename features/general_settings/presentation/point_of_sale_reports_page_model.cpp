/*
 * Runs the finalisation check for the reports dashboard and formats its outcome beside live
 * session counts. Attaching the scope follows the order sessions and starts a first check;
 * recheck() starts another. The count texts read the providers on each call, while the guard
 * getters show what the newest check left in the members.
 */
#include "point_of_sale_reports_page_model.h"

#include "features/general_settings/application/order_session_counts.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace general_settings {

PointOfSaleReportsPageModel::~PointOfSaleReportsPageModel() = default;

void PointOfSaleReportsPageModel::scopeAttached()
{
    m_tables = followOrderSessions(*container(), [this] { emit changed(); });
    recheck();
}

QString PointOfSaleReportsPageModel::openTablesText() const
{
    const int count = readOrderSessionCounts(container()).open;
    return QString::number(count) + QStringLiteral(" table(s) ouvertes.");
}

QString PointOfSaleReportsPageModel::closedTablesText() const
{
    const int count = readOrderSessionCounts(container()).closed;
    return QString::number(count) + QStringLiteral(" table(s) cloturees.");
}

QString PointOfSaleReportsPageModel::pendingLinesText() const
{
    const int count = readOrderSessionCounts(container()).pending;
    return QString::number(count) + QStringLiteral(" ligne(s) encore a envoyer.");
}

LoadState PointOfSaleReportsPageModel::guardState() const
{
    // Tested first, because m_error is already empty while a check runs and would otherwise read
    // as Value.
    if (m_checking)
        return LoadState::Loading;
    return m_error.isEmpty() ? LoadState::Value : LoadState::Error;
}

QString PointOfSaleReportsPageModel::openChip() const
{
    return QStringLiteral("Ouvertes: ") + QString::number(m_result ? m_result->openTables : 0);
}

QString PointOfSaleReportsPageModel::pendingChip() const
{
    return QStringLiteral("Lignes attente: ") + QString::number(m_result ? m_result->pendingLines : 0);
}

void PointOfSaleReportsPageModel::recheck()
{
    if (container())
        check();
}

QCoro::Task<void> PointOfSaleReportsPageModel::check()
{
    QPointer<PointOfSaleReportsPageModel> page(this);
    // If check 1 is still waiting when check 2 starts, the counter becomes 2. Check 1 then finds 1
    // != 2 and leaves without touching the members, so the card stays loading until check 2
    // answers.
    const int generation = ++m_generation;
    m_checking = true;
    m_result.reset();
    m_error.clear();
    emit changed();
    const auto service = container()->read(reportFinalizationGuardServiceProvider);
    std::optional<ReportFinalizationGuardResult> result;
    // The outcome is gathered in locals because the page may already be destroyed when the wait
    // ends or throws.
    QString error;
    try {
        auto evaluating = service->evaluate();
        result = co_await evaluating;
    } catch (...) {
        error = state::describeError(std::current_exception()).text;
    }
    // The page is tested first, since reading m_generation needs it alive.
    if (!page || generation != m_generation)
        co_return;
    m_checking = false;
    m_result = result;
    m_error = error;
    emit changed();
}

} // namespace general_settings
