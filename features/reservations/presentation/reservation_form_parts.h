#pragma once

#include "features/reservations/domain/reservation.h"
#include "features/reservations/domain/reservation_custom_field.h"

#include "core/widgets/kit/map_rows_model.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QTime>
#include <QtQml/qqmlregistration.h>

namespace reservations {

// The form's day and time, with the pickers' labels.
class ReservationMoment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the reservation form")
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY changed)
    Q_PROPERTY(int hour READ hour NOTIFY changed)
    Q_PROPERTY(int minute READ minute NOTIFY changed)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
    Q_PROPERTY(QString timeLabel READ timeLabel NOTIFY changed)

public:
    using QObject::QObject;

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    int hour() const { return m_time.hour(); }
    int minute() const { return m_time.minute(); }
    QString dateLabel() const;
    QString timeLabel() const { return m_time.toString(QStringLiteral("HH:mm")); }
    Q_INVOKABLE void setTime(int hour, int minute);
    QDateTime at() const { return QDateTime(m_date, m_time, Qt::LocalTime); }

signals:
    void changed();

private:
    QDate m_date;
    QTime m_time{19, 30};
};

// The custom fields the settings show, in their order, and what is typed in them.
class ReservationCustomFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the reservation form")
    // {id, label, text}
    Q_PROPERTY(kit::MapRowsModel *fields READ fields CONSTANT)

public:
    using QObject::QObject;

    kit::MapRowsModel *fields() { return &m_fields; }
    Q_INVOKABLE void setText(const QString &fieldId, const QString &text);
    // The fields shown now; a field kept keeps its text, a new one takes the reservation's value.
    void show(const QList<ReservationCustomField> &shown, const std::optional<Reservation> &reservation);
    // The reservation's values in the fields shown.
    void fill(const Reservation &reservation);
    // The shown fields' trimmed texts; an empty one too when `keepEmpty` (it removes a stored value).
    QMap<QString, QString> values(bool keepEmpty) const;

private:
    void showRows();

    QList<ReservationCustomField> m_shown;
    QMap<QString, QString> m_texts;
    kit::MapRowsModel m_fields{{"label", "text"}};
};

} // namespace reservations
