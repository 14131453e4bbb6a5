#include "reservations_page_model.h"

#include "features/reservations/application/agenda_platform.h"
#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservations_providers.h"
#include "features/reservations/domain/agenda_rules.h"

#include "core/session/session_providers.h"
#include "core/time/clock.h"
#include "core/widgets/kit/page_kit.h"
#include "platform/state/provider_container.h"

namespace reservations {

ReservationsPageModel::ReservationsPageModel(QObject *parent) : ScopedViewModel(parent)
{
    // The parts show what the page's providers hold now.
    connect(this, &ReservationsPageModel::changed, this, [this] {
        m_figures.refresh();
        emit m_filter.changed();
        m_body.refresh();
    });
}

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
    // A change to a reservation of any other day: what was written since the page opened,
    // read as changes.
    const QDateTime since = providers->read(core::clockProvider)->now();
    m_subscriptions.push_back(providers->listen(
        reservationChangesSinceProvider(since.toMSecsSinceEpoch()),
        [this, since](const state::AsyncValue<QList<Reservation>> &value) {
            if (const auto *changed = value.valueOrNull())
                showOutcome(m_alerts->onChanges(*changed, agendaUiSettings(container()), since));
        }));
    emit changed();
}

void ReservationsPageModel::onReservations(const QList<Reservation> &reservations)
{
    showOutcome(m_alerts->onList(reservations, agendaUiSettings(container()), m_reservationId));
}

void ReservationsPageModel::showOutcome(const ReservationListOutcome &outcome)
{
    if (outcome.focus)
        container()->read(reservationsViewControllerProvider)->focusReservation(*outcome.focus);
    if (outcome.alertText)
        emitInAppAlert(*outcome.alertText);
}

void ReservationsPageModel::emitInAppAlert(const QString &text) const
{
    const auto settings = agendaUiSettings(container());
    const auto feedback = container()->read(alertFeedbackProvider);
    if (settings.notificationSoundEnabled)
        feedback->playClickSound();
    if (settings.notificationVibrationEnabled)
        feedback->mediumImpact();
    showMessage(text);
}

void ReservationsPageModel::showMessage(const QString &message) const
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(message);
    else
        qDebug("Alerte ignorée : aucune zone de messages disponible.");
}

QString ReservationsPageModel::dayLabel() const
{
    return frenchDayLabel(selectedDay());
}

QString ReservationsPageModel::dayHint() const
{
    const QDateTime now = container() ? container()->read(core::clockProvider)->now() : QDateTime::currentDateTime();
    return selectedDay() == now.toLocalTime().date() ? QStringLiteral("Aujourd'hui - swipe gauche/droite")
                                                     : QStringLiteral("Swipe gauche/droite");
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

void ReservationsPageModel::dragEnded(double velocity)
{
    if (velocity < -150)
        nextDay();
    else if (velocity > 150)
        previousDay();
}

} // namespace reservations
