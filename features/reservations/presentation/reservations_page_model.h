#pragma once

#include "features/reservations/application/reservation_change_alerts.h"
#include "features/reservations/domain/reservation_agenda_data.h"
#include "features/reservations/domain/reservation_day_summary.h"
#include "features/reservations/domain/reservation_ui_settings.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace reservations {

// The agenda page: the day, its status filter and search, the sections of cards, the empty
// and error views, and the change alerts told in the snack bar.
class ReservationsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString reservationId READ reservationId WRITE setReservationId NOTIFY reservationIdChanged)
    Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY changed)
    Q_PROPERTY(QDate selectedDay READ selectedDay NOTIFY changed)
    Q_PROPERTY(int statusFilter READ statusFilter NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(bool searchActive READ searchActive NOTIFY changed)
    Q_PROPERTY(int plannedCount READ plannedCount NOTIFY changed)
    Q_PROPERTY(int arrivedCount READ arrivedCount NOTIFY changed)
    Q_PROPERTY(int cancelledCount READ cancelledCount NOTIFY changed)
    Q_PROPERTY(QString coversText READ coversText NOTIFY changed)
    // "Aujourd'hui - swipe gauche/droite" on today, "Swipe gauche/droite" on another day.
    Q_PROPERTY(QString dayHint READ dayHint NOTIFY changed)
    // The four day figures, planned reservations only: [{label, value, icon, color}]; the
    // label is the tooltip and accessibility name, not shown.
    Q_PROPERTY(QVariantList metrics READ metrics NOTIFY changed)
    // The day holds a reservation, whatever its status.
    Q_PROPERTY(bool canShare READ canShare NOTIFY changed)
    // "\"q\" - N résultat(s)" while a search shows results.
    Q_PROPERTY(QString searchSummary READ searchSummary NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    // [{title, subtitle, cards: [{id, time, date, name, statusLabel, statusColor, guests, phone, notes,
    //   highlighted, planned}]}]
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // The highlighted reservation when it is among those shown; empty otherwise.
    Q_PROPERTY(QString bannerReservationId READ bannerReservationId NOTIFY changed)
    Q_PROPERTY(QString bannerLine READ bannerLine NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;

    QString reservationId() const { return m_reservationId; }
    void setReservationId(const QString &id);
    QString dayLabel() const;
    QDate selectedDay() const { return state().selectedDay; }
    int statusFilter() const { return int(state().statusFilter); }
    QString searchQuery() const { return state().searchQuery; }
    bool searchActive() const { return !state().searchQuery.trimmed().isEmpty(); }
    int plannedCount() const;
    int arrivedCount() const;
    int cancelledCount() const;
    QString coversText() const;
    QString dayHint() const;
    QVariantList metrics() const;
    bool canShare() const;
    QString searchSummary() const;
    bool loading() const;
    QString errorMessage() const;
    QString errorDetail() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    QVariantList sections() const;
    QString bannerReservationId() const;
    QString bannerLine() const;

    Q_INVOKABLE void selectDay(const QDate &day);
    Q_INVOKABLE void previousDay();
    Q_INVOKABLE void nextDay();
    Q_INVOKABLE void setStatusFilter(int filter);
    Q_INVOKABLE void setSearchQuery(const QString &text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void clearHighlight();
    // A horizontal drag ended at this speed (logical pixels per second).
    Q_INVOKABLE void dragEnded(double velocity);

signals:
    void changed();
    void reservationIdChanged();

protected:
    void scopeAttached() override;

private:
    ReservationsViewState state() const;
    std::optional<ReservationAgendaData> agendaData() const;
    std::optional<ReservationDaySummary> daySummary() const;
    ReservationUiSettings uiSettings() const;
    void onReservations(const QList<Reservation> &reservations);
    void showMessage(const QString &message) const;
    // The click sound and the haptic impact as the settings ask, then the snack bar.
    void emitInAppAlert(const QString &text) const;
    std::optional<Reservation> highlightedReservation() const;

    QString m_reservationId;
    std::unique_ptr<ReservationChangeAlerts> m_alerts;
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace reservations
