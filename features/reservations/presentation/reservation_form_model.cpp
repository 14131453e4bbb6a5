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
    m_moment.setDate(day);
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

void ReservationFormModel::scopeAttached()
{
    auto *providers = container();
    if (!m_moment.date().isValid())
        m_moment.setDate(providers->read(selectedAgendaDayProvider));
    loadReservation();
    m_subscriptions.push_back(providers->listen(
        reservationSettingsStreamProvider, [this](const state::AsyncValue<ReservationSettings> &value) {
            const auto *settings = value.valueOrNull();
            QList<ReservationCustomField> shown;
            for (const auto &field : settings ? settings->customFields : QList<ReservationCustomField>{}) {
                if (field.visible)
                    shown.append(field);
            }
            m_custom.show(shown, m_reservation);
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
        m_moment.setDate(local.date());
        m_moment.setTime(local.time().hour(), local.time().minute());
        m_custom.fill(r);
    }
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
        formrules::hoursWarningFor(container()->read(agendaRestaurantProfileProvider), m_moment.at());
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
            const auto custom = m_custom.values(true);
            for (auto it = custom.cbegin(); it != custom.cend(); ++it)
                edit.customFields.insert(it.key(), it.value());
            edit.customerName = m_name.trimmed();
            edit.guests = formrules::parseGuests(m_guestsText);
            edit.notes = m_note.trimmed();
            edit.phone = m_phone.trimmed();
            edit.reservedAt = m_moment.at();
            co_await repository->updateReservation(m_reservationId, edit);
        } else {
            NewReservation created;
            const auto custom = m_custom.values(false);
            for (auto it = custom.cbegin(); it != custom.cend(); ++it)
                created.customFields.insert(it.key(), it.value());
            created.customerName = m_name.trimmed();
            created.guests = formrules::parseGuests(m_guestsText);
            created.notes = m_note.trimmed();
            created.phone = ReservationsRepository::normalizePhone(m_phone);
            created.reservedAt = m_moment.at();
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
