/*
 * Decides which sessions the ticket list shows and describes the chosen filters in words. A
 * session passes when it meets type, period, service, amount and search together. The date tests
 * share one FilterClock, made beforehand from the current time, so a whole list is judged against
 * the same day and bounds. The rest converts filter values to and from stored names and labels,
 * counts the active ones and reads typed amounts.
 */
#include "tickets_filters.h"

#include "euro_text.h"

#include "features/orders/domain/room_order_line_display.h"
#include "features/orders/domain/room_table_state_labels.h"
#include "ticket_dates.h"

#include <QRegularExpression>

#include <cmath>

namespace workspace {

namespace {

// Compares the name with storedName of each value, so reading back follows the writing tables by
// itself. The fallback is the first element, which means all only as long as each array starts
// with it.
template <typename Enum, std::size_t N>
Enum fromName(const std::array<Enum, N> &values, const QString &name)
{
    for (Enum value : values) {
        if (storedName(value) == name)
            return value;
    }
    return values.front();
}

} // namespace

QString storedName(TicketsFilter value)
{
    // The enum value is the index, so the names must stay in the order of the enum, and a new
    // enumerator needs its entry here or the read runs past the end. Renaming an entry makes
    // values stored under the old name fall back to all.
    static const QString names[] = {QStringLiteral("all"),   QStringLiteral("room"), QStringLiteral("takeaway"),
                                    QStringLiteral("today"), QStringLiteral("paid"), QStringLiteral("unpaid")};
    return names[int(value)];
}

QString storedName(TicketsPeriodFilter value)
{
    static const QString names[] = {QStringLiteral("all"), QStringLiteral("today"), QStringLiteral("last7Days"),
                                    QStringLiteral("last30Days")};
    return names[int(value)];
}

QString storedName(TicketsServiceFilter value)
{
    static const QString names[] = {QStringLiteral("all"), QStringLiteral("midi"), QStringLiteral("soir")};
    return names[int(value)];
}

QString label(TicketsFilter value)
{
    // Indexed like the stored names, so the order must follow the enum here too. These texts are
    // for display and may change without touching stored values.
    static const QString labels[] = {QStringLiteral("Tous"), QStringLiteral("Salle"),  QStringLiteral("Emporter"),
                                     QStringLiteral("Auj."), QStringLiteral("Regles"), QStringLiteral("Non regles")};
    return labels[int(value)];
}

QString label(TicketsPeriodFilter value)
{
    static const QString labels[] = {QStringLiteral("Toute periode"), QStringLiteral("Aujourd hui"),
                                     QStringLiteral("7 jours"), QStringLiteral("30 jours")};
    return labels[int(value)];
}

QString label(TicketsServiceFilter value)
{
    static const QString labels[] = {QStringLiteral("Tous services"), QStringLiteral("Midi"), QStringLiteral("Soir")};
    return labels[int(value)];
}

TicketsFilter ticketsFilterFromStoredName(const QString &name)
{
    return fromName(kTicketsFilters, name);
}

TicketsPeriodFilter periodFilterFromStoredName(const QString &name)
{
    return fromName(kTicketsPeriodFilters, name);
}

TicketsServiceFilter serviceFilterFromStoredName(const QString &name)
{
    return fromName(kTicketsServiceFilters, name);
}

FilterClock FilterClock::at(const QDateTime &now)
{
    // The bounds include today: on 30 June the 7-day bound is midnight of 24 June and the 30-day
    // bound midnight of 1 June. When the local clock changes in between, 24-hour steps land an
    // hour off midnight.
    const QDate today = now.toLocalTime().date();
    const QDateTime midnight(today, QTime(0, 0));
    // Whole 24-hour steps back from midnight, as the bound has always been counted.
    return {today, midnight.addSecs(-6LL * 24 * 3600), midnight.addSecs(-29LL * 24 * 3600)};
}

bool matchesFilter(const orders::RoomTableState &session, TicketsFilter filter, const FilterClock &clock)
{
    switch (filter) {
    case TicketsFilter::all:
        return true;
    case TicketsFilter::room:
        return session.sessionKind == orders::OrderSessionKind::room;
    case TicketsFilter::takeaway:
        return session.sessionKind == orders::OrderSessionKind::takeaway;
    case TicketsFilter::today:
        // Only the closing time counts here, so a session without closedAt does not match. The
        // period filter's own today relies on sessionMoment instead, and the two can disagree on a
        // session.
        return session.closedAt && session.closedAt->toLocalTime().date() == clock.today;
    case TicketsFilter::paid:
        return session.isPaid;
    case TicketsFilter::unpaid:
        return !session.isPaid;
    }
    return true;
}

bool matchesPeriod(const orders::RoomTableState &session, TicketsPeriodFilter period, const FilterClock &clock)
{
    if (period == TicketsPeriodFilter::all)
        return true;
    const MaybeDateTime moment = sessionMoment(session);
    // A session without a moment passes only when the period is all.
    if (!moment)
        return false;
    if (period == TicketsPeriodFilter::today)
        return moment->toLocalTime().date() == clock.today;
    // There is a lower bound only, and it is inclusive; a moment later than now passes as well.
    return *moment >= (period == TicketsPeriodFilter::last7Days ? clock.last7DaysBound : clock.last30DaysBound);
}

bool matchesService(const orders::RoomTableState &session, TicketsServiceFilter service)
{
    // Blanks around the key cannot be part of the marker, so the key need not be trimmed.
    switch (service) {
    case TicketsServiceFilter::all:
        return true;
    case TicketsServiceFilter::midi:
        // The marker may stand anywhere in the key and in any case, so "x-Midi" matches while
        // "midi" without the hyphen does not.
        return session.serviceKey.contains(QLatin1String("-midi"), Qt::CaseInsensitive);
    case TicketsServiceFilter::soir:
        return session.serviceKey.contains(QLatin1String("-soir"), Qt::CaseInsensitive);
    }
    return true;
}

bool matchesAmount(const orders::RoomTableState &session, std::optional<double> minAmount,
                   std::optional<double> maxAmount)
{
    const double total = session.payableTotal();
    // Both bounds are inclusive: a total of 20.0 passes a minimum or a maximum of 20.0. A minimum
    // above the maximum lets nothing through.
    if (minAmount && total < *minAmount)
        return false;
    if (maxAmount && total > *maxAmount)
        return false;
    return true;
}

bool matchesQuery(const orders::RoomTableState &session, const QString &searchText)
{
    const QString needle = searchText.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    const double payable = session.payableTotal();
    // The amount is searchable both formatted and rounded to a whole number, so 12.6 is also found
    // by typing "13".
    QStringList parts{session.id,
                      session.displayLabel(),
                      orders::kitchenLabel(session),
                      session.customerName.value_or(QString()),
                      session.customerPhone.value_or(QString()),
                      session.tableNote.value_or(QString()),
                      formatAmount(payable),
                      QString::number(std::llround(payable)),
                      session.serviceKey};
    for (const orders::RoomOrderLine &line : session.lines) {
        parts.append(orders::buildOrderItemDisplayName(
            {line.categoryPrefix, line.isPieceMode, line.name, line.pieceSalePrefix}));
    }
    for (const orders::RoomOrderLine &line : session.lines)
        parts.append(line.note.value_or(QString()));
    // The needle is looked up as one piece, not word by word. Since the parts are joined by a
    // space, it can also match across the end of one part and the start of the next.
    return parts.join(QLatin1Char(' ')).toLower().contains(needle);
}

bool passesFilters(const orders::RoomTableState &session, const TicketsFilterValues &values, const FilterClock &clock)
{
    // Evaluation stops at the first failed test. The search comes last because it builds a long
    // text from every order line, which is then done only for sessions that passed the rest.
    return matchesFilter(session, values.filter, clock) && matchesPeriod(session, values.periodFilter, clock)
        && matchesService(session, values.serviceFilter)
        && matchesAmount(session, values.minAmount, values.maxAmount)
        && (values.searchText.trimmed().isEmpty() || matchesQuery(session, values.searchText));
}

int activeFiltersCount(const TicketsFilterValues &values)
{
    // Each criterion that differs from its default adds one, and the two amount bounds count
    // separately: midi with a minimum and a maximum gives 3.
    return int(values.serviceFilter != TicketsServiceFilter::all) + int(values.periodFilter != TicketsPeriodFilter::all)
        + int(values.filter != TicketsFilter::all) + int(!values.searchText.trimmed().isEmpty())
        + int(values.minAmount.has_value()) + int(values.maxAmount.has_value());
}

bool filtersActive(const TicketsFilterValues &values)
{
    return activeFiltersCount(values) > 0;
}

QString filtersSummaryLabel(const TicketsFilterValues &values)
{
    // These three labels are present even at their defaults, so the summary is never empty; search
    // and bounds are appended only when set.
    QStringList parts{label(values.filter), label(values.periodFilter), label(values.serviceFilter)};
    const QString search = values.searchText.trimmed();
    if (!search.isEmpty())
        parts.append(QStringLiteral("Recherche: ") + search);
    if (values.minAmount)
        parts.append(QStringLiteral("Min: ") + formatEuros(*values.minAmount));
    if (values.maxAmount)
        parts.append(QStringLiteral("Max: ") + formatEuros(*values.maxAmount));
    return parts.join(QStringLiteral(" - "));
}

ParsedAmount parseAmountFilter(const QString &text)
{
    // "12,5" becomes "12.5". A thousands separator is not supported: "1,234.5" turns into
    // "1.234.5", which the pattern refuses.
    const QString normalized = text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (normalized.isEmpty())
        return {};
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!decimal.match(normalized).hasMatch())
        return {.valid = false};
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {.valid = false};
    return {.amount = value};
}

} // namespace workspace
