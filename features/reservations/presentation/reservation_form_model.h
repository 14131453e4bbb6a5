#pragma once

#include "features/reservations/domain/reservation.h"
#include "features/reservations/domain/reservation_custom_field.h"

#include "core/widgets/view_model/scoped_view_model.h"
#include "platform/state/subscription.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QMap>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace reservations {

// The form shared by the add and edit dialogs: what is typed, the custom fields the settings
// show, the checks, the question about a closed day or hours, and one write at a time.
class ReservationFormModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT
    // Empty: a new reservation on initialDay. Otherwise the reservation to change.
    Q_PROPERTY(QString reservationId READ reservationId WRITE setReservationId NOTIFY changed)
    Q_PROPERTY(QDate initialDay READ date WRITE setInitialDay NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY changed)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY changed)
    Q_PROPERTY(QString guestsText MEMBER m_guestsText NOTIFY changed)
    Q_PROPERTY(QString note MEMBER m_note NOTIFY changed)
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY changed)
    Q_PROPERTY(int hour READ hour NOTIFY changed)
    Q_PROPERTY(int minute READ minute NOTIFY changed)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY changed)
    // [{id, label, text}] of the fields the settings show, in their order.
    Q_PROPERTY(QVariantList customFields READ customFields NOTIFY customFieldsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    using ScopedViewModel::ScopedViewModel;

    QString reservationId() const { return m_reservationId; }
    void setReservationId(const QString &id);
    void setInitialDay(const QDate &day);
    bool editing() const { return !m_reservationId.isEmpty(); }
    QString title() const;
    QString primaryLabel() const;
    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    int hour() const { return m_time.hour(); }
    int minute() const { return m_time.minute(); }
    QString dateLabel() const;
    QString timeLabel() const { return m_time.toString(QStringLiteral("HH:mm")); }
    QVariantList customFields() const;
    bool saving() const { return m_saving; }
    QDateTime reservedAt() const { return QDateTime(m_date, m_time, Qt::LocalTime); }

    Q_INVOKABLE void setTime(int hour, int minute);
    Q_INVOKABLE void setCustomText(const QString &fieldId, const QString &text);
    // Checks the form; asks confirmationRequested when the moment needs it, else writes.
    Q_INVOKABLE void save();
    // The answer "Continuer" to confirmationRequested.
    Q_INVOKABLE void confirmSave();

    // The shown fields' non-empty trimmed texts.
    QMap<QString, QString> collectCustomFields() const;

signals:
    void changed();
    void customFieldsChanged();
    void confirmationRequested(const QString &title, const QString &text);
    // Written: the dialog closes.
    void saved();

protected:
    void scopeAttached() override;

private:
    void loadReservation();
    void syncCustomFields(const QList<ReservationCustomField> &shown);
    QCoro::Task<void> write();
    void showMessage(const QString &message) const;

    QString m_reservationId;
    std::optional<Reservation> m_reservation;
    QString m_name;
    QString m_phone;
    QString m_guestsText = QStringLiteral("2");
    QString m_note;
    QDate m_date;
    QTime m_time{19, 30};
    bool m_saving = false;
    QList<ReservationCustomField> m_shownFields;
    QMap<QString, QString> m_customTexts;
    std::vector<state::Subscription> m_subscriptions;
};

} // namespace reservations
