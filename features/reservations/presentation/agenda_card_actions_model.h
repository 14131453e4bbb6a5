#pragma once

#include "features/reservations/application/agenda_platform.h"
#include "features/reservations/domain/reservation.h"

#include "core/widgets/view_model/scoped_view_model.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace reservations {

// What the agenda's cards and header do: status changes, calls and messages through the
// URL launcher with the clipboard as fall-back, and the share of the day.
class AgendaCardActionsModel : public view_model::ScopedViewModel {
    Q_OBJECT
    QML_ELEMENT

public:
    using ScopedViewModel::ScopedViewModel;

    // status: 0 planned, 1 arrived, 2 cancelled; after the card's confirmation.
    Q_INVOKABLE void setStatus(const QString &reservationId, int status);
    // After the call confirmation.
    Q_INVOKABLE void callClient(const QString &reservationId);
    // {title, autoMessagesEnabled, templates: [{title, preview}]} of the message sheet.
    Q_INVOKABLE QVariantMap smsChoices(const QString &reservationId) const;
    Q_INVOKABLE void sendTemplate(const QString &reservationId, int templateIndex);
    Q_INVOKABLE QString customMessagePrefill(const QString &reservationId) const;
    // A text whose trimmed form is empty sends nothing.
    Q_INVOKABLE void sendCustomMessage(const QString &reservationId, const QString &text);
    Q_INVOKABLE void shareDay();

private:
    std::optional<Reservation> find(const QString &reservationId) const;
    QCoro::Task<void> writeStatus(QString reservationId, ReservationStatus status, QString successText);
    void deliver(const Reservation &reservation, const QString &text);
    CopyToClipboard copier() const;
    void showMessage(const QString &message) const;
};

} // namespace reservations
