#include "reservation_form_model.h"

#include "features/reservations/data/reservations_repository.h"

#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservations_providers.h"
#include "features/reservations/domain/agenda_rules.h"
#include "features/reservations/domain/reservation_form_rules.h"

#include "core/widgets/kit/page_kit.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

#include <QPointer>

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

void ReservationFormModel::setReservationId(const QString &id)
{
    if (id == m_reservationId)
        return;
    m_reservationId = id;
    loadReservation();
    emit changed();
}

void ReservationFormModel::setInitialDay(const QDate &day)
{
    if (editing() || !day.isValid())
        return;
    m_date = day;
    emit changed();
}

QString ReservationFormModel::title() const
{
    return editing() ? QStringLiteral("Modifier la réservation") : QStringLiteral("Nouvelle réservation");
}

QString ReservationFormModel::primaryLabel() const
{
    return editing() ? QStringLiteral("Enregistrer") : QStringLiteral("Ajouter");
}

void ReservationFormModel::setDate(const QDate &date)
{
    if (!date.isValid() || date == m_date)
        return;
    m_date = date;
    emit changed();
}

QString ReservationFormModel::dateLabel() const
{
    return m_date.isValid() ? frenchDayLabel(m_date) : QString();
}

void ReservationFormModel::setTime(int hour, int minute)
{
    const QTime time(hour, minute);
    if (!time.isValid())
        return;
    m_time = time;
    emit changed();
}

QVariantList ReservationFormModel::customFields() const
{
    QVariantList fields;
    for (const auto &field : m_shownFields)
        fields.append(QVariantMap{{QStringLiteral("id"), field.id},
                                  {QStringLiteral("label"), field.label},
                                  {QStringLiteral("text"), m_customTexts.value(field.id)}});
    return fields;
}

void ReservationFormModel::setCustomText(const QString &fieldId, const QString &text)
{
    if (m_customTexts.contains(fieldId))
        m_customTexts[fieldId] = text;
}

QMap<QString, QString> ReservationFormModel::collectCustomFields() const
{
    QMap<QString, QString> values;
    for (const auto &field : m_shownFields) {
        const QString text = m_customTexts.value(field.id).trimmed();
        if (!text.isEmpty())
            values.insert(field.id, text);
    }
    return values;
}

void ReservationFormModel::scopeAttached()
{
    auto *providers = container();
    if (!m_date.isValid())
        m_date = providers->read(selectedAgendaDayProvider);
    loadReservation();
    m_subscriptions.push_back(providers->listen(
        reservationSettingsStreamProvider, [this](const state::AsyncValue<ReservationSettings> &value) {
            const auto *settings = value.valueOrNull();
            QList<ReservationCustomField> shown;
            for (const auto &field : settings ? settings->customFields : QList<ReservationCustomField>{}) {
                if (field.visible)
                    shown.append(field);
            }
            syncCustomFields(shown);
        },
        true));
    emit changed();
}

void ReservationFormModel::loadReservation()
{
    if (!editing() || m_reservation || !container())
        return;
    // The form edits a reservation the agenda shows.
    if (const auto found = findShownReservation(*container(), m_reservationId)) {
        const Reservation &r = *found;
        m_reservation = r;
        m_name = r.customerName;
        m_phone = r.phone;
        m_guestsText = QString::number(r.guests);
        m_note = r.notes.trimmed();
        const QDateTime local = r.reservedAt.toLocalTime();
        m_date = local.date();
        m_time = QTime(local.time().hour(), local.time().minute());
        for (auto it = m_customTexts.begin(); it != m_customTexts.end(); ++it)
            it.value() = customValueText(r.customFields.value(it.key()));
        emit customFieldsChanged();
    }
}

void ReservationFormModel::syncCustomFields(const QList<ReservationCustomField> &shown)
{
    QMap<QString, QString> kept;
    for (const auto &field : shown) {
        if (m_customTexts.contains(field.id))
            kept.insert(field.id, m_customTexts.value(field.id));
        else
            kept.insert(field.id, m_reservation ? customValueText(m_reservation->customFields.value(field.id)) : QString());
    }
    m_customTexts = kept;
    m_shownFields = shown;
    emit customFieldsChanged();
}

void ReservationFormModel::save()
{
    if (m_saving || !container())
        return;
    if (const auto failure = formrules::validate(m_name, formrules::parseGuests(m_guestsText), m_phone)) {
        showMessage(*failure);
        return;
    }
    const auto warning =
        formrules::hoursWarningFor(container()->read(agendaRestaurantProfileProvider), reservedAt());
    if (warning != formrules::HoursWarning::none) {
        emit confirmationRequested(formrules::warningTitle(warning), formrules::warningText(warning));
        return;
    }
    write();
}

void ReservationFormModel::confirmSave()
{
    if (m_saving || !container())
        return;
    write();
}

QCoro::Task<void> ReservationFormModel::write()
{
    const QPointer<ReservationFormModel> self(this);
    auto *providers = container();
    const auto repository = providers->read(reservationsRepositoryProvider);
    const bool isEdit = editing();
    m_saving = true;
    emit changed();
    std::exception_ptr failure;
    try {
        if (isEdit) {
            ReservationEdit edit;
            // Every shown field: an emptied one removes its stored value.
            for (const auto &field : m_shownFields)
                edit.customFields.insert(field.id, m_customTexts.value(field.id).trimmed());
            edit.customerName = m_name.trimmed();
            edit.guests = formrules::parseGuests(m_guestsText);
            edit.notes = m_note.trimmed();
            edit.phone = m_phone.trimmed();
            edit.reservedAt = reservedAt();
            co_await repository->updateReservation(m_reservationId, edit);
        } else {
            NewReservation created;
            const auto custom = collectCustomFields();
            for (auto it = custom.cbegin(); it != custom.cend(); ++it)
                created.customFields.insert(it.key(), it.value());
            created.customerName = m_name.trimmed();
            created.guests = formrules::parseGuests(m_guestsText);
            created.notes = m_note.trimmed();
            created.phone = ReservationsRepository::normalizePhone(m_phone);
            created.reservedAt = reservedAt();
            co_await repository->addReservation(created);
        }
        providers->invalidate(reservationsStreamProvider);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_saving = false;
    emit changed();
    if (failure) {
        showMessage(QStringLiteral("Erreur : ") + docdb::userErrorText(failure));
        co_return;
    }
    showMessage(isEdit ? QStringLiteral("Réservation modifiée.") : QStringLiteral("Réservation ajoutée."));
    emit saved();
}

void ReservationFormModel::showMessage(const QString &message) const
{
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(message);
}

} // namespace reservations
