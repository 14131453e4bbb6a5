/*
 * Keeps the ticket filters, the typed amount texts and their stored copy in step. A user edit goes
 * through edited, which announces the new values and then starts a background save. Replacing the
 * texts from code goes through showTexts, which raises a flag so that the input fields' echoes are
 * not taken for edits. Loading puts back either everything stored or, on any failure, the
 * defaults; putting back emits restored and saves nothing.
 */
#include "ticket_filter_state.h"

#include <QDebug>
#include <QPointer>

#include <stdexcept>

namespace workspace {

namespace {

QString describe(const std::exception &error)
{
    return QString::fromStdString(error.what());
}

// A stored amount text that is not a number fails the whole load.
std::optional<double> storedAmount(const QString &text)
{
    // The exception is caught in loadStoredFilters, which then falls back to the defaults.
    const ParsedAmount parsed = parseAmountFilter(text);
    if (!parsed.valid)
        throw std::invalid_argument("montant enregistre invalide : " + text.toStdString());
    return parsed.amount;
}

// Stores the amounts as typed, trimmed, and not the parsed bounds, so that the fields can show the
// same text again.
StoredFilters storedFilters(const TicketsFilterValues &filters, const QString &minAmountText,
                            const QString &maxAmountText)
{
    return {storedName(filters.filter), storedName(filters.periodFilter), storedName(filters.serviceFilter),
            filters.searchText,         minAmountText.trimmed(),          maxAmountText.trimmed()};
}

// A free function with by-value parameters: the frame owns the store, the values and the reporter,
// so a save under way can finish after the filter state is destroyed. Failures are reported here
// because nobody awaits this task.
QCoro::Task<void> persistFiltersSafely(std::shared_ptr<OrdersFiltersStore> store, StoredFilters filters,
                                       ErrorReporter report)
{
    try {
        co_await store->save(filters);
    } catch (const std::exception &error) {
        report(QStringLiteral("while persisting caisse filters"), describe(error));
        qDebug().noquote() << "[OrdersPage] Filter persistence failed: " + describe(error);
    }
}

} // namespace

TicketFilterState::TicketFilterState(std::shared_ptr<OrdersFiltersStore> store, ErrorReporter report, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_report(std::move(report))
{
}

void TicketFilterState::edited()
{
    emit changed();
    persistFiltersInBackground();
}

void TicketFilterState::setFilter(TicketsFilter value)
{
    m_filters.filter = value;
    edited();
}

void TicketFilterState::setPeriodFilter(TicketsPeriodFilter value)
{
    m_filters.periodFilter = value;
    edited();
}

void TicketFilterState::setServiceFilter(TicketsServiceFilter value)
{
    m_filters.serviceFilter = value;
    edited();
}

void TicketFilterState::setSearchText(const QString &text)
{
    // The field repeats a text that showTexts has just set; storing it here would trigger a
    // needless save.
    if (m_restoring)
        return;
    m_filters.searchText = text;
    edited();
}

void TicketFilterState::setMinAmountText(const QString &text)
{
    setAmountText(m_minAmountText, m_filters.minAmount, text);
}

void TicketFilterState::setMaxAmountText(const QString &text)
{
    setAmountText(m_maxAmountText, m_filters.maxAmount, text);
}

void TicketFilterState::setAmountText(QString &fieldText, std::optional<double> &bound, const QString &text)
{
    // The text is kept even when it cannot be used. With a bound of 12, typing "abc" changes the
    // text but leaves the bound at 12, with no announcement and no save.
    fieldText = text;
    if (m_restoring)
        return;
    const ParsedAmount parsed = parseAmountFilter(text);
    if (!parsed.valid)
        return;
    bound = parsed.amount;
    edited();
}

void TicketFilterState::showTexts(const QString &minAmount, const QString &maxAmount)
{
    // Receivers that answer textsChanged directly call the setters while this flag is up. The flag
    // covers only answers given before the emit returns.
    m_restoring = true;
    m_minAmountText = minAmount;
    m_maxAmountText = maxAmount;
    // A throwing receiver must not leave every later edit ignored.
    try {
        emit textsChanged();
    } catch (...) {
        m_restoring = false;
        throw;
    }
    m_restoring = false;
}

void TicketFilterState::restoreDefaults()
{
    m_filters = {};
    emit restored();
}

void TicketFilterState::resetFilters()
{
    // Texts go first, with their echoes ignored, so the whole reset causes one announcement and
    // one save.
    showTexts({}, {});
    m_filters = {};
    edited();
}

QCoro::Task<void> TicketFilterState::resetFromErrorView()
{
    QPointer<TicketFilterState> alive(this);
    showTexts({}, {});
    const std::shared_ptr<OrdersFiltersStore> store = m_store;
    // The filters change only once the deletion is done; if it throws, they keep their values
    // although the texts are already empty.
    co_await store->deleteBox();
    if (!alive)
        co_return;
    restoreDefaults();
}

QCoro::Task<void> TicketFilterState::loadStoredFilters()
{
    QPointer<TicketFilterState> alive(this);
    const std::shared_ptr<OrdersFiltersStore> store = m_store;
    try {
        const StoredFilters stored = co_await store->load();
        if (!alive)
            co_return;
        // Both amounts are parsed before any member changes, so a bad one cannot leave a
        // half-restored state.
        const std::optional<double> minAmount = storedAmount(stored.minAmount);
        const std::optional<double> maxAmount = storedAmount(stored.maxAmount);
        showTexts(stored.minAmount, stored.maxAmount);
        m_filters = {ticketsFilterFromStoredName(stored.filter), periodFilterFromStoredName(stored.periodFilter),
                     serviceFilterFromStoredName(stored.serviceFilter), minAmount, maxAmount, stored.query};
        // Set before the signal, so receivers of restored already see the filters as loaded.
        m_filtersLoaded = true;
        emit restored();
    } catch (const std::exception &error) {
        // A failed read may also come back after this object is gone; its members must not be
        // touched then.
        if (!alive)
            co_return;
        m_report(QStringLiteral("while loading stored filters"), describe(error));
        showTexts({}, {});
        m_filtersLoaded = true;
        restoreDefaults();
    }
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// handle.
void TicketFilterState::persistFiltersInBackground()
{
    // The values are taken now: saves started one after the other each write the state of their time.
    persistFiltersSafely(m_store, storedFilters(m_filters, m_minAmountText, m_maxAmountText), m_report);
}

} // namespace workspace
