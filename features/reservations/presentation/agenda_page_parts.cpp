/*
 * Turns the agenda's provider values into texts and row models for the page. The figures and the
 * body rebuild their models in refresh and then emit changed, while most texts are computed from
 * the providers at the moment they are read. User actions go the other way, to the view
 * controller, whose state holds the day, filter, search and highlight. Values still loading or
 * failed arrive as empty optionals, so the parts fall back to defaults, zeros or empty texts.
 */
#include "agenda_page_parts.h"

#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservation_contact_links.h"
#include "features/reservations/application/reservations_providers.h"
#include "features/reservations/domain/agenda_rules.h"

#include "platform/docdb/cloud_error.h"
#include "platform/state/provider_container.h"

#include <QDate>

namespace reservations {

namespace {

QString statusLabel(ReservationStatus status)
{
    switch (status) {
    case ReservationStatus::cancelled: return QStringLiteral("Annulé");
    case ReservationStatus::arrived: return QStringLiteral("Arrivé");
    case ReservationStatus::planned: break;
    }
    return QStringLiteral("Prévu");
}

// In French zero is singular: "0 couvert", "1 couvert", "2 couverts".
QString plural(qsizetype count)
{
    return count >= 2 ? QStringLiteral("s") : QString();
}

// Flattens one reservation into the values its card shows, with the confirmation questions already
// worded, so QML needs no rules of its own.
QVariantMap card(const Reservation &r, const ReservationUiSettings &settings, const QString &highlighted)
{
    const QString notes = r.notes.trimmed().toUpper();
    const QString name = contactlinks::customerLabel(r);
    const QString time = contactlinks::timeLabel(r);
    // Tests the cleaned number, so a phone field without usable content offers neither call nor
    // SMS. Hiding the number through displayPhone does not remove those buttons.
    const bool reachable = !contactlinks::sanitizedPhone(r.phone).isEmpty();
    // Also decides backEnabled: a reservation still planned has no earlier state to return to.
    const bool planned = r.status == ReservationStatus::planned;
    return {
        {QStringLiteral("id"), r.id},
        {QStringLiteral("time"), contactlinks::timeLabel(r)},
        {QStringLiteral("date"), contactlinks::dateLabel(r)},
        {QStringLiteral("name"), contactlinks::customerLabel(r)},
        {QStringLiteral("statusLabel"), statusLabel(r.status)},
        // The theme colours it (reservationStatusTones).
        {QStringLiteral("status"), int(r.status)},
        {QStringLiteral("guests"), r.guests},
        {QStringLiteral("phone"), settings.displayPhone ? r.phone.trimmed() : QString()},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("highlighted"), !highlighted.isEmpty() && highlighted == r.id},
        {QStringLiteral("planned"), planned},
        {QStringLiteral("canCall"), settings.enableCallButton && reachable},
        {QStringLiteral("canSms"), settings.enableSmsButton && reachable},
        {QStringLiteral("showEdit"), settings.enableEditButton},
        {QStringLiteral("showBack"), settings.enableBackButton},
        {QStringLiteral("backEnabled"), !planned},
        {QStringLiteral("arriveQuestion"),
         QStringLiteral("Marquer ") + name + QStringLiteral(" comme arrivé pour ") + time + QStringLiteral(" ?")},
        {QStringLiteral("cancelQuestion"),
         QStringLiteral("Annuler la réservation de ") + name + QStringLiteral(" à ") + time + QStringLiteral(" ?")},
        {QStringLiteral("backQuestion"),
         QStringLiteral("Remettre la réservation de ") + name + QStringLiteral(" en attente ?")},
        {QStringLiteral("callQuestion"),
         QStringLiteral("Êtes-vous sûr de bien vouloir appeler ") + name + QStringLiteral(" ?")},
    };
}

// The section's status chip: from its first reservation, the status filter making them all alike.
QString sectionStatusChip(const QList<Reservation> &list)
{
    const auto count = list.size();
    // The empty list has to leave here, since first() below needs at least one element.
    if (list.isEmpty())
        return QStringLiteral("0 réservation");
    switch (list.first().status) {
    case ReservationStatus::planned: return QString::number(count) + QStringLiteral(" en attente");
    case ReservationStatus::arrived: return QString::number(count) + QStringLiteral(" arrivée") + plural(count);
    case ReservationStatus::cancelled: return QString::number(count) + QStringLiteral(" annulée") + plural(count);
    }
    return QString::number(count) + QStringLiteral(" réservation") + plural(count);
}

QString sectionStatusIcon(const QList<Reservation> &list)
{
    // As in the chip, an empty list is handled before first() is called.
    if (list.isEmpty())
        return QStringLiteral("\U0001F4DD");
    switch (list.first().status) {
    case ReservationStatus::planned: return QStringLiteral("\u23F2");
    case ReservationStatus::arrived: return QStringLiteral("\u2714");
    case ReservationStatus::cancelled: return QStringLiteral("\u2716");
    }
    return QString();
}

template <typename T>
std::optional<T> loadedValue(const state::AsyncValue<T> &read)
{
    // The pointer refers into the value just read, which may be a temporary, so the content is
    // copied out for the caller to keep.
    const auto *value = read.valueOrNull();
    return value ? std::optional<T>(*value) : std::nullopt;
}

// The provider's value once loaded; nothing without providers, while it loads or after a failure.
template <typename P>
auto loadedValue(state::ProviderContainer *providers, const P &provider) -> decltype(loadedValue(providers->read(provider)))
{
    if (!providers)
        return std::nullopt;
    return loadedValue(providers->read(provider));
}

} // namespace

ReservationsViewState agendaState(state::ProviderContainer *providers)
{
    // Without providers the page still gets a usable state: today, planned reservations, no search
    // and no highlight.
    if (!providers)
        return ReservationsViewState::initial(QDate::currentDate());
    return providers->read(reservationsViewControllerProvider)->state();
}

std::optional<ReservationAgendaData> agendaData(state::ProviderContainer *providers)
{
    return loadedValue(providers, reservationAgendaDataProvider);
}

ReservationUiSettings agendaUiSettings(state::ProviderContainer *providers)
{
    // The default settings stand in until the stored ones have loaded, so cards can be built at
    // once.
    return loadedValue(providers, reservationUiSettingsProvider).value_or(ReservationUiSettings::defaults());
}

// Receives a function rather than a container: it is called at each use, so the container in force
// at that moment is the one read.
AgendaFigures::AgendaFigures(AgendaProviders providers, QObject *parent)
    : QObject(parent), m_providers(std::move(providers))
{
}

QString AgendaFigures::coversText() const
{
    // Uses the summary kept by the last refresh, so this text and the metric rows describe the
    // same data.
    if (!m_summary)
        return {};
    const auto &summary = *m_summary;
    // The second argument is the plural ending and must be passed even when empty: 12 covers, 8
    // and 4, give "12 couverts • midi 8 • soir 4", while a single lunch cover gives "1 couvert •
    // midi 1 • soir 0".
    return QStringLiteral("%1 couvert%2 • midi %3 • soir %4")
        .arg(summary.plannedCovers)
        .arg(plural(summary.plannedCovers))
        .arg(summary.lunchCovers)
        .arg(summary.dinnerCovers);
}

void AgendaFigures::refresh()
{
    m_summary = loadedValue(m_providers(), reservationDaySummaryProvider);
    // Without a summary the metric rows show zeros, whereas coversText stays empty because
    // m_summary itself remains unset.
    const ReservationDaySummary summary = m_summary.value_or(ReservationDaySummary{});
    // Labels and icons go through fromUtf8 because the icons are not Latin-1; the ids are plain
    // ASCII.
    const auto item = [](const char *id, const char *label, int value, const char *icon, int tone) {
        return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("value"), QString::number(value)},
                           {QStringLiteral("icon"), QString::fromUtf8(icon)},
                           {QStringLiteral("tone"), tone}};
    };
    m_metrics.setRows(QVariantList{item("planned", "Reservations en attente", summary.plannedCount, "\u23F2", 0),
                                   item("covers", "Couverts en attente", summary.plannedCovers, "\U0001F465", 1),
                                   item("lunch", "Couverts du midi", summary.lunchCovers, "\u2600", 2),
                                   item("dinner", "Couverts du soir", summary.dinnerCovers, "\u263E", 3)});
    // Emitted last, once the summary and the rows are both up to date, so listeners do not read a
    // mix of old and new.
    emit changed();
}

AgendaFilter::AgendaFilter(AgendaProviders providers, QObject *parent)
    : QObject(parent), m_providers(std::move(providers))
{
}

QString AgendaFilter::searchSummary() const
{
    const auto data = agendaData(m_providers());
    // Empty until a search is active and its data has loaded, so no count is shown before there is
    // one.
    if (!data || !data->isSearchActive())
        return {};
    const auto count = data->searchResults.size();
    return QLatin1Char('"') + searchQuery().trimmed() + QStringLiteral("\" - ") + QString::number(count)
        + QStringLiteral(" résultat") + plural(count);
}

void AgendaFilter::setStatusFilter(int filter)
{
    // The bounds keep the cast within the three filters, 7 becoming 2 and -1 becoming 0;
    // emptyMessage relies on this when it indexes its three words.
    m_providers()->read(reservationsViewControllerProvider)->setStatusFilter(AgendaStatusFilter(qBound(0, filter, 2)));
}

void AgendaFilter::setSearchQuery(const QString &text)
{
    m_providers()->read(reservationsViewControllerProvider)->setSearchQuery(text);
}

void AgendaFilter::clearSearch()
{
    m_providers()->read(reservationsViewControllerProvider)->clearSearch();
}

AgendaBody::AgendaBody(AgendaProviders providers, QObject *parent) : QObject(parent), m_providers(std::move(providers))
{
}

bool AgendaBody::loading() const
{
    // Having no providers yet counts as loading, so the page does not look empty before it is
    // connected.
    return !m_providers() || m_providers()->read(reservationAgendaDataProvider).isLoading();
}

QString AgendaBody::errorMessage() const
{
    auto *providers = m_providers();
    if (!providers)
        return {};
    const auto data = providers->read(reservationAgendaDataProvider);
    if (!data.hasError())
        return {};
    // Refused access gets its own sentence, as it concerns the account; other errors share one
    // that presents the trouble as temporary.
    return data.errorCode() == docdb::codes::permissionDenied
        ? QStringLiteral("Votre compte ne peut pas lire les réservations de ce restaurant.")
        : QStringLiteral("Impossible de charger les réservations pour le moment.");
}

// Gives the error's own text, next to the general sentence of errorMessage.
QString AgendaBody::errorDetail() const
{
    auto *providers = m_providers();
    return providers ? providers->read(reservationAgendaDataProvider).errorText() : QString();
}

QString AgendaBody::emptyTitle() const
{
    // A query made of spaces counts as no search, here and in emptyMessage, so the title and the
    // text agree.
    return agendaState(m_providers()).searchQuery.trimmed().isEmpty() ? QStringLiteral("Aucune réservation")
                                                                      : QStringLiteral("Aucun résultat");
}

QString AgendaBody::emptyMessage() const
{
    const auto s = agendaState(m_providers());
    if (!s.searchQuery.trimmed().isEmpty())
        return QStringLiteral("Aucune réservation ne correspond à \"%1\".").arg(s.searchQuery);
    // Indexed by the filter's numeric value, so the order must stay planned, arrived, cancelled.
    static const QString words[] = {QStringLiteral("en attente"), QStringLiteral("arrivées"),
                                    QStringLiteral("annulées")};
    return QStringLiteral("Aucune réservation ") + words[int(s.statusFilter)] + QStringLiteral(" le ")
        + frenchDayLabel(s.selectedDay) + QLatin1Char('.');
}

// Shared by both banner methods, so the id and the line refer to the same reservation.
std::optional<Reservation> AgendaBody::highlightedReservation() const
{
    const auto id = agendaState(m_providers()).highlightedReservationId;
    const auto data = agendaData(m_providers());
    if (!id || id->isEmpty() || !data)
        return std::nullopt;
    // Looks only in the list now in use, the search results or the day, so a highlighted
    // reservation outside it gives no banner.
    for (const auto &r : data->isSearchActive() ? data->searchResults : data->dayReservations) {
        if (r.id == *id)
            return r;
    }
    return std::nullopt;
}

QString AgendaBody::bannerReservationId() const
{
    const auto r = highlightedReservation();
    return r ? r->id : QString();
}

QString AgendaBody::bannerLine() const
{
    const auto r = highlightedReservation();
    if (!r)
        return {};
    return r->customerName + QStringLiteral(" - ") + contactlinks::timeLabel(*r) + QStringLiteral(" - ")
        + QString::number(r->guests) + QStringLiteral(" couvert") + plural(r->guests);
}

void AgendaBody::clearHighlight()
{
    m_providers()->read(reservationsViewControllerProvider)->clearHighlightedReservation();
}

// Builds one section row and refreshes the card model belonging to its key. The key must stay the
// same between refreshes, as it is what finds the existing model again.
QVariantMap AgendaBody::section(const QString &key, const QString &title, const QString &subtitle,
                                const QList<Reservation> &list)
{
    const auto settings = agendaUiSettings(m_providers());
    // No highlight becomes an empty text, which card() treats as matching nothing, even a
    // reservation with an empty id.
    const QString highlighted = agendaState(m_providers()).highlightedReservationId.value_or(QString());
    QVariantList cards;
    int covers = 0;
    for (const auto &r : list) {
        cards.append(card(r, settings, highlighted));
        // Sums the guests of the list as given, without looking at their status: parties of 2 and
        // 4 give "6 couverts".
        covers += r.guests;
    }
    // The lookup creates a null entry for a new key, and the reference lets the model built below
    // be stored straight into it.
    auto *&model = m_cards[key];
    // Built once per key and owned by this object through its QObject parent; later refreshes
    // replace the rows and keep the same model for QML. The names repeat the keys of card(), apart
    // from id, so the two lists must change together.
    if (!model)
        model = new kit::MapRowsModel(
            {"time", "date", "name", "statusLabel", "status", "guests", "phone", "notes", "highlighted", "planned",
             "canCall", "canSms", "showEdit", "showBack", "backEnabled", "arriveQuestion", "cancelQuestion",
             "backQuestion", "callQuestion"},
            this);
    model->setRows(cards);
    return {{QStringLiteral("id"), key},
            {QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("count"), int(list.size())},
            {QStringLiteral("statusChip"), sectionStatusChip(list)},
            {QStringLiteral("statusIcon"), sectionStatusIcon(list)},
            {QStringLiteral("coversChip"), QString::number(covers) + QStringLiteral(" couvert") + plural(covers)},
            {QStringLiteral("cards"), QVariant::fromValue<QObject *>(model)}};
}

// Rebuilds the sections from scratch: a search gives one section of results, a day gives lunch,
// dinner and perhaps other hours. Data not loaded, a search without results or an empty day leaves
// no section at all.
void AgendaBody::refresh()
{
    QVariantList list;
    const auto data = agendaData(m_providers());
    // An active search takes precedence over the day, even when it found nothing.
    if (data && data->isSearchActive()) {
        const auto count = data->searchResults.size();
        if (count > 0)
            list.append(section(QStringLiteral("search"), QStringLiteral("Résultats de recherche"),
                                QString::number(count) + QStringLiteral(" résultat") + plural(count),
                                data->searchResults));
    } else if (data && !data->dayReservations.isEmpty()) {
        const auto profile = m_providers()->read(agendaRestaurantProfileProvider);
        const QDate day = agendaState(m_providers()).selectedDay;
        // Lunch and dinner both appear once the day has a reservation, so one of them may be shown
        // with "0 réservation".
        list.append(section(QStringLiteral("lunch"), QStringLiteral("Service midi"), serviceLabelFor(day, profile, true),
                            data->lunch));
        list.append(section(QStringLiteral("dinner"), QStringLiteral("Service du soir"),
                            serviceLabelFor(day, profile, false), data->dinner));
        // Unlike the two services, this section appears only when a reservation falls in neither.
        if (!data->other.isEmpty())
            list.append(section(QStringLiteral("other"), QStringLiteral("Autres horaires"),
                                QStringLiteral("Hors service habituel"), data->other));
    }
    // The card models were filled while the sections were built, so the rows set here already
    // point to current cards.
    m_sections.setRows(list);
    emit changed();
}

} // namespace reservations
