#include "reservation_form_parts.h"

#include "features/reservations/domain/agenda_rules.h"

namespace reservations {

namespace {

// A stored custom value as the text field shows it.
QString customValueText(const docdb::Value &value)
{
    if (value.isString())
        return value.toString();
    if (const auto number = value.asNumber())
        return QString::number(*number);
    if (value.type() == docdb::Value::Type::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace

void ReservationMoment::setDate(const QDate &date)
{
    if (!date.isValid() || date == m_date)
        return;
    m_date = date;
    emit changed();
}

QString ReservationMoment::dateLabel() const
{
    return m_date.isValid() ? frenchDayLabel(m_date) : QString();
}

void ReservationMoment::setTime(int hour, int minute)
{
    const QTime time(hour, minute);
    if (!time.isValid())
        return;
    m_time = time;
    emit changed();
}

void ReservationCustomFields::setText(const QString &fieldId, const QString &text)
{
    // The row keeps what was shown: the field being typed in is not set again.
    if (m_texts.contains(fieldId))
        m_texts[fieldId] = text;
}

void ReservationCustomFields::show(const QList<ReservationCustomField> &shown,
                                   const std::optional<Reservation> &reservation)
{
    QMap<QString, QString> kept;
    for (const auto &field : shown) {
        if (m_texts.contains(field.id))
            kept.insert(field.id, m_texts.value(field.id));
        else
            kept.insert(field.id, reservation ? customValueText(reservation->customFields.value(field.id)) : QString());
    }
    m_texts = kept;
    m_shown = shown;
    showRows();
}

void ReservationCustomFields::fill(const Reservation &reservation)
{
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it)
        it.value() = customValueText(reservation.customFields.value(it.key()));
    showRows();
}

QMap<QString, QString> ReservationCustomFields::values(bool keepEmpty) const
{
    QMap<QString, QString> values;
    for (const auto &field : m_shown) {
        const QString text = m_texts.value(field.id).trimmed();
        if (keepEmpty || !text.isEmpty())
            values.insert(field.id, text);
    }
    return values;
}

void ReservationCustomFields::showRows()
{
    QVariantList rows;
    for (const auto &field : m_shown)
        rows.append(QVariantMap{{QStringLiteral("id"), field.id},
                                {QStringLiteral("label"), field.label},
                                {QStringLiteral("text"), m_texts.value(field.id)}});
    m_fields.setRows(rows);
}

} // namespace reservations
