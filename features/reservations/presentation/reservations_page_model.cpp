#include "reservations_page_model.h"

#include "features/reservations/application/agenda_platform.h"
#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservation_contact_links.h"
#include "features/reservations/application/reservations_providers.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/widgets/kit/page_kit.h"
#include "platform/docdb/cloud_error.h"
#include "platform/state/provider_container.h"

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

QString statusColor(ReservationStatus status)
{
    switch (status) {
    case ReservationStatus::cancelled: return QStringLiteral("#C62828");
    case ReservationStatus::arrived: return QStringLiteral("#0F5C2E");
    case ReservationStatus::planned: break;
    }
    return QStringLiteral("#B7791F");
}

QString plural(qsizetype count)
{
    return count >= 2 ? QStringLiteral("s") : QString();
}

QVariantMap card(const Reservation &r, const ReservationUiSettings &settings, const QString &highlighted)
{
    const QString notes = r.notes.trimmed().toUpper();
    const QString name = contactlinks::customerLabel(r);
    const QString time = contactlinks::timeLabel(r);
    const bool reachable = !contactlinks::sanitizedPhone(r.phone).isEmpty();
    const bool planned = r.status == ReservationStatus::planned;
    return {
        {QStringLiteral("id"), r.id},
        {QStringLiteral("time"), contactlinks::timeLabel(r)},
        {QStringLiteral("date"), contactlinks::dateLabel(r)},
        {QStringLiteral("name"), contactlinks::customerLabel(r)},
        {QStringLiteral("statusLabel"), statusLabel(r.status)},
        {QStringLiteral("statusColor"), statusColor(r.status)},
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
    if (list.isEmpty())
        return QStringLiteral("\U0001F4DD");
    switch (list.first().status) {
    case ReservationStatus::planned: return QStringLiteral("\u23F2");
    case ReservationStatus::arrived: return QStringLiteral("\u2714");
    case ReservationStatus::cancelled: return QStringLiteral("\u2716");
    }
    return QString();
}

QVariantMap section(const QString &title, const QString &subtitle, const QList<Reservation> &list,
                    const ReservationUiSettings &settings, const QString &highlighted)
{
    QVariantList cards;
    int covers = 0;
    for (const auto &r : list) {
        cards.append(card(r, settings, highlighted));
        covers += r.guests;
    }
    return {{QStringLiteral("title"), title},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("count"), int(list.size())},
            {QStringLiteral("statusChip"), sectionStatusChip(list)},
            {QStringLiteral("statusIcon"), sectionStatusIcon(list)},
            {QStringLiteral("coversChip"), QString::number(covers) + QStringLiteral(" couvert") + plural(covers)},
            {QStringLiteral("cards"), cards}};
}

} // namespace

void ReservationsPageModel::setReservationId(const QString &id)
{
    if (id == m_reservationId)
        return;
    m_reservationId = id;
    emit reservationIdChanged();
}

void ReservationsPageModel::scopeAttached()
{
    auto *providers = container();
    m_alerts = std::make_unique<ReservationChangeAlerts>(providers->read(reservationsNotificationServiceProvider));
    auto refresh = [this](const auto &) { emit changed(); };
    m_subscriptions.push_back(providers->listen(reservationsViewStateProvider, refresh));
    m_subscriptions.push_back(providers->listen(reservationAgendaDataProvider, refresh));
    m_subscriptions.push_back(providers->listen(reservationDaySummaryProvider, refresh));
    m_subscriptions.push_back(providers->listen(reservationUiSettingsProvider, refresh));
    // Only the lists that come after the page opened: the first one is the baseline. The
    // alerts are about the reservations still to come, not every one ever booked.
    const QDate today = providers->read(core::clockProvider)->now().date();
    m_subscriptions.push_back(providers->listen(
        reservationsOfDaysProvider({today, QDate()}), [this](const state::AsyncValue<QList<Reservation>> &value) {
            if (const auto *list = value.valueOrNull())
                onReservations(*list);
        }));
    emit changed();
}

void ReservationsPageModel::onReservations(const QList<Reservation> &reservations)
{
    const auto outcome = m_alerts->onList(reservations, uiSettings(), m_reservationId);
    if (outcome.focus)
        container()->read(reservationsViewControllerProvider)->focusReservation(*outcome.focus);
    if (outcome.alertText)
        emitInAppAlert(*outcome.alertText);
}

void ReservationsPageModel::emitInAppAlert(const QString &text) const
{
    const auto settings = uiSettings();
    const auto feedback = container()->read(alertFeedbackProvider);
    if (settings.notificationSoundEnabled)
        feedback->playClickSound();
    if (settings.notificationVibrationEnabled)
        feedback->mediumImpact();
    showMessage(text);
}

std::optional<Reservation> ReservationsPageModel::highlightedReservation() const
{
    const auto id = state().highlightedReservationId;
    const auto data = agendaData();
    if (!id || id->isEmpty() || !data)
        return std::nullopt;
    for (const auto &r : data->isSearchActive() ? data->searchResults : data->dayReservations) {
        if (r.id == *id)
            return r;
    }
    return std::nullopt;
}

QString ReservationsPageModel::bannerReservationId() const
{
    const auto r = highlightedReservation();
    return r ? r->id : QString();
}

QString ReservationsPageModel::bannerLine() const
{
    const auto r = highlightedReservation();
    if (!r)
        return {};
    return r->customerName + QStringLiteral(" - ") + contactlinks::timeLabel(*r) + QStringLiteral(" - ")
        + QString::number(r->guests) + QStringLiteral(" couvert") + plural(r->guests);
}

void ReservationsPageModel::showMessage(const QString &message) const
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(message);
    else
        qDebug("Alerte ignorée : aucune zone de messages disponible.");
}

ReservationsViewState ReservationsPageModel::state() const
{
    if (!container())
        return ReservationsViewState::initial(QDate::currentDate());
    return container()->read(reservationsViewControllerProvider)->state();
}

std::optional<ReservationAgendaData> ReservationsPageModel::agendaData() const
{
    if (!container())
        return std::nullopt;
    const auto data = container()->read(reservationAgendaDataProvider);
    if (const auto *value = data.valueOrNull())
        return *value;
    return std::nullopt;
}

ReservationUiSettings ReservationsPageModel::uiSettings() const
{
    if (!container())
        return ReservationUiSettings::defaults();
    const auto settings = container()->read(reservationUiSettingsProvider);
    if (const auto *value = settings.valueOrNull())
        return *value;
    return ReservationUiSettings::defaults();
}

QString ReservationsPageModel::dayLabel() const
{
    return frenchDayLabel(state().selectedDay);
}

std::optional<ReservationDaySummary> ReservationsPageModel::daySummary() const
{
    if (!container())
        return std::nullopt;
    const auto summary = container()->read(reservationDaySummaryProvider);
    if (const auto *value = summary.valueOrNull())
        return *value;
    return std::nullopt;
}

int ReservationsPageModel::plannedCount() const
{
    const auto s = daySummary();
    return s ? s->plannedCount : 0;
}

int ReservationsPageModel::arrivedCount() const
{
    const auto s = daySummary();
    return s ? s->arrivedCount : 0;
}

int ReservationsPageModel::cancelledCount() const
{
    const auto s = daySummary();
    return s ? s->cancelledCount : 0;
}

QString ReservationsPageModel::coversText() const
{
    const auto s = daySummary();
    if (!s)
        return {};
    const auto &summary = *s;
    return QStringLiteral("%1 couvert%2 • midi %3 • soir %4")
        .arg(summary.plannedCovers)
        .arg(plural(summary.plannedCovers))
        .arg(summary.lunchCovers)
        .arg(summary.dinnerCovers);
}

QString ReservationsPageModel::dayHint() const
{
    const QDateTime now = container() ? container()->read(core::clockProvider)->now() : QDateTime::currentDateTime();
    return state().selectedDay == now.toLocalTime().date() ? QStringLiteral("Aujourd'hui - swipe gauche/droite")
                                                           : QStringLiteral("Swipe gauche/droite");
}

QVariantList ReservationsPageModel::metrics() const
{
    const ReservationDaySummary summary = daySummary().value_or(ReservationDaySummary{});
    const auto item = [](const char *label, int value, const char *icon, const char *color) {
        return QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("value"), QString::number(value)},
                           {QStringLiteral("icon"), QString::fromUtf8(icon)},
                           {QStringLiteral("color"), QString::fromLatin1(color)}};
    };
    return {item("Reservations en attente", summary.plannedCount, "\u23F2", "#B7791F"),
            item("Couverts en attente", summary.plannedCovers, "\U0001F465", "#1E2430"),
            item("Couverts du midi", summary.lunchCovers, "\u2600", "#0F5C2E"),
            item("Couverts du soir", summary.dinnerCovers, "\u263E", "#345C9C")};
}

QString ReservationsPageModel::searchSummary() const
{
    const auto data = agendaData();
    if (!data || !data->isSearchActive())
        return {};
    const auto count = data->searchResults.size();
    return QLatin1Char('"') + state().searchQuery.trimmed() + QStringLiteral("\" - ") + QString::number(count)
        + QStringLiteral(" résultat") + plural(count);
}

bool ReservationsPageModel::canShare() const
{
    const auto summary = daySummary();
    return summary && !summary->reservations.isEmpty();
}

bool ReservationsPageModel::loading() const
{
    return !container() || container()->read(reservationAgendaDataProvider).isLoading();
}

QString ReservationsPageModel::errorMessage() const
{
    if (!container())
        return {};
    const auto data = container()->read(reservationAgendaDataProvider);
    if (!data.hasError())
        return {};
    return data.errorCode() == docdb::codes::permissionDenied
        ? QStringLiteral("Votre compte ne peut pas lire les réservations de ce restaurant.")
        : QStringLiteral("Impossible de charger les réservations pour le moment.");
}

QString ReservationsPageModel::errorDetail() const
{
    return container() ? container()->read(reservationAgendaDataProvider).errorText() : QString();
}

QString ReservationsPageModel::emptyTitle() const
{
    return searchActive() ? QStringLiteral("Aucun résultat") : QStringLiteral("Aucune réservation");
}

QString ReservationsPageModel::emptyMessage() const
{
    const auto s = state();
    if (searchActive())
        return QStringLiteral("Aucune réservation ne correspond à \"%1\".").arg(s.searchQuery);
    static const QString words[] = {QStringLiteral("en attente"), QStringLiteral("arrivées"),
                                    QStringLiteral("annulées")};
    return QStringLiteral("Aucune réservation ") + words[int(s.statusFilter)] + QStringLiteral(" le ")
        + frenchDayLabel(s.selectedDay) + QLatin1Char('.');
}

QVariantList ReservationsPageModel::sections() const
{
    const auto data = agendaData();
    if (!data)
        return {};
    const auto settings = uiSettings();
    const QString highlighted = state().highlightedReservationId.value_or(QString());
    if (data->isSearchActive()) {
        if (data->searchResults.isEmpty())
            return {};
        const auto count = data->searchResults.size();
        return {section(QStringLiteral("Résultats de recherche"),
                        QString::number(count) + QStringLiteral(" résultat") + plural(count), data->searchResults,
                        settings, highlighted)};
    }
    if (data->dayReservations.isEmpty())
        return {};
    const auto profile = container()->read(agendaRestaurantProfileProvider);
    const QDate day = state().selectedDay;
    QVariantList list{section(QStringLiteral("Service midi"), serviceLabelFor(day, profile, true), data->lunch,
                              settings, highlighted),
                      section(QStringLiteral("Service du soir"), serviceLabelFor(day, profile, false), data->dinner,
                              settings, highlighted)};
    if (!data->other.isEmpty())
        list.append(section(QStringLiteral("Autres horaires"), QStringLiteral("Hors service habituel"), data->other,
                            settings, highlighted));
    return list;
}

void ReservationsPageModel::selectDay(const QDate &day)
{
    if (container() && day.isValid())
        container()->read(reservationsViewControllerProvider)->selectDay(day);
}

void ReservationsPageModel::previousDay()
{
    container()->read(reservationsViewControllerProvider)->goToPreviousDay();
}

void ReservationsPageModel::nextDay()
{
    container()->read(reservationsViewControllerProvider)->goToNextDay();
}

void ReservationsPageModel::setStatusFilter(int filter)
{
    container()->read(reservationsViewControllerProvider)->setStatusFilter(AgendaStatusFilter(qBound(0, filter, 2)));
}

void ReservationsPageModel::setSearchQuery(const QString &text)
{
    container()->read(reservationsViewControllerProvider)->setSearchQuery(text);
}

void ReservationsPageModel::clearSearch()
{
    container()->read(reservationsViewControllerProvider)->clearSearch();
}

void ReservationsPageModel::clearHighlight()
{
    container()->read(reservationsViewControllerProvider)->clearHighlightedReservation();
}

void ReservationsPageModel::dragEnded(double velocity)
{
    if (velocity < -150)
        nextDay();
    else if (velocity > 150)
        previousDay();
}

} // namespace reservations
