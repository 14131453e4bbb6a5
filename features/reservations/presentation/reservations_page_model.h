#pragma once

#include "features/reservations/application/reservation_change_alerts.h"
#include "features/reservations/presentation/agenda_page_parts.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace reservations {

// The agenda page: the day and its moves, the change alerts told in the snack bar, and its
// parts: the header's figures, the filter and search, and the body.
class ReservationsPageModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString reservationId READ reservationId WRITE setReservationId NOTIFY reservationIdChanged)
    Q_PROPERTY(QString dayLabel READ dayLabel NOTIFY changed)
    Q_PROPERTY(QDate selectedDay READ selectedDay NOTIFY changed)
    // "Aujourd'hui - swipe gauche/droite" on today, "Swipe gauche/droite" on another day.
    Q_PROPERTY(QString dayHint READ dayHint NOTIFY changed)
    Q_PROPERTY(reservations::AgendaFigures *figures READ figures CONSTANT)
    Q_PROPERTY(reservations::AgendaFilter *filter READ filter CONSTANT)
    Q_PROPERTY(reservations::AgendaBody *body READ body CONSTANT)

public:
    explicit ReservationsPageModel(QObject *parent = nullptr);

    QString reservationId() const { return m_reservationId; }
    void setReservationId(const QString &id);
    QString dayLabel() const;
    QDate selectedDay() const { return agendaState(container()).selectedDay; }
    QString dayHint() const;
    AgendaFigures *figures() { return &m_figures; }
    AgendaFilter *filter() { return &m_filter; }
    AgendaBody *body() { return &m_body; }

    Q_INVOKABLE void selectDay(const QDate &day);
    Q_INVOKABLE void previousDay();
    Q_INVOKABLE void nextDay();
    // A horizontal drag ended at this speed (logical pixels per second).
    Q_INVOKABLE void dragEnded(double velocity);

signals:
    void changed();
    void reservationIdChanged();

protected:
    void scopeAttached() override;

private:
    void onReservations(const QList<Reservation> &reservations);
    void showOutcome(const ReservationListOutcome &outcome);
    void showMessage(const QString &message) const;
    // The click sound and the haptic impact as the settings ask, then the snack bar.
    void emitInAppAlert(const QString &text) const;

    QString m_reservationId;
    std::unique_ptr<ReservationChangeAlerts> m_alerts;
    AgendaFigures m_figures{[this] { return container(); }, this};
    AgendaFilter m_filter{[this] { return container(); }, this};
    AgendaBody m_body{[this] { return container(); }, this};
    // Last: its callbacks reach the parts.
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace reservations
