#pragma once

#include "features/reservations/domain/reservation.h"
#include "features/reservations/presentation/reservation_form_parts.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace reservations {

// The form shared by the add and edit dialogs: what is typed, its moment and the custom
// fields the settings show (parts), the checks, the question about a closed day or hours,
// and one write at a time.
class ReservationFormModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    // Empty: a new reservation on initialDay. Otherwise the reservation to change.
    Q_PROPERTY(QString reservationId READ reservationId WRITE setReservationId NOTIFY changed)
    Q_PROPERTY(QDate initialDay READ initialDay WRITE setInitialDay NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY changed)
    Q_PROPERTY(QString guestsText MEMBER m_guestsText NOTIFY changed)
    Q_PROPERTY(QString note MEMBER m_note NOTIFY changed)
    Q_PROPERTY(reservations::ReservationMoment *moment READ moment CONSTANT)
    Q_PROPERTY(reservations::ReservationCustomFields *custom READ custom CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;

    QString reservationId() const { return m_reservationId; }
    void setReservationId(const QString &id);
    QDate initialDay() const { return m_moment.date(); }
    void setInitialDay(const QDate &day);
    bool editing() const { return !m_reservationId.isEmpty(); }
    QString title() const;
    QString primaryLabel() const;
    ReservationMoment *moment() { return &m_moment; }
    ReservationCustomFields *custom() { return &m_custom; }
    bool saving() const { return m_saving; }

    // Checks the form; asks confirmationRequested when the moment needs it, else writes.
    Q_INVOKABLE void save();
    // The answer "Continuer" to confirmationRequested.
    Q_INVOKABLE void confirmSave();

signals:
    void changed();
    void confirmationRequested(const QString &title, const QString &text);
    // Written: the dialog closes.
    void saved();

protected:
    void scopeAttached() override;

private:
    void loadReservation();
    QCoro::Task<void> write();
    void showMessage(const QString &message) const;

    QString m_reservationId;
    std::optional<Reservation> m_reservation;
    QString m_name;
    QString m_phone;
    QString m_guestsText = QStringLiteral("2");
    QString m_note;
    bool m_saving = false;
    ReservationMoment m_moment{this};
    ReservationCustomFields m_custom{this};
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace reservations
