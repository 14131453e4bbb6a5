/*
 * Carries out the actions of the agenda cards and header: it looks the reservation up by id, reads
 * the services from the provider container, acts, and reports through the page's messenger. Status
 * changes run as a coroutine that writes to the repository and then invalidates the reservations
 * stream. Calls and messages go through ReservationCardActions, which receives the URL launcher
 * and a copy function. Sharing the day falls back to the clipboard when the share does not
 * succeed.
 */
#include "agenda_card_actions_model.h"

#include "features/reservations/data/reservations_repository.h"

#include "core/device/device_providers.h"
#include "features/reservations/application/agenda_platform.h"
#include "features/reservations/application/agenda_providers.h"
#include "features/reservations/application/reservation_card_actions.h"
#include "features/reservations/application/reservation_contact_links.h"
#include "features/reservations/application/reservations_providers.h"

#include "core/widgets/kit/page_kit.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QVariantList>

namespace reservations {

namespace {

void copyToSystemClipboard(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// At most 80 UTF-16 units, then "…".
QString preview(const QString &message)
{
    return message.size() <= 80 ? message : message.left(80) + QStringLiteral("…");
}

// Used both to list the choices and to resolve the chosen index, so the two agree on numbering.
// With A enabled, B disabled and C enabled, A is 0 and C is 1. Switching automatic messages off
// empties the list whatever the templates' own flags.
QList<ReservationMessageTemplateUi> offeredTemplates(const ReservationUiSettings &settings)
{
    QList<ReservationMessageTemplateUi> offered;
    if (!settings.autoMessagesEnabled)
        return offered;
    for (const auto &t : settings.messageTemplates) {
        if (t.enabled)
            offered.append(t);
    }
    return offered;
}

} // namespace

std::optional<Reservation> AgendaCardActionsModel::find(const QString &reservationId) const
{
    // Without a container nothing is found, so methods that return early on an empty result can
    // use container() afterwards.
    if (!container())
        return std::nullopt;
    return findShownReservation(*container(), reservationId);
}

void AgendaCardActionsModel::setStatus(const QString &reservationId, int status)
{
    if (!container())
        return;
    // Numbers other than 1 and 2 take the default branch and write planned. The task is not
    // awaited, so this returns before the write has finished.
    switch (status) {
    case 1: writeStatus(reservationId, ReservationStatus::arrived, QStringLiteral("Réservation marquée comme arrivée.")); break;
    case 2: writeStatus(reservationId, ReservationStatus::cancelled, QStringLiteral("Réservation annulée.")); break;
    default: writeStatus(reservationId, ReservationStatus::planned, QStringLiteral("Réservation remise en attente.")); break;
    }
}

// The texts are taken by value because the coroutine outlives the call: references to the caller's
// strings could dangle after the first suspension.
QCoro::Task<void> AgendaCardActionsModel::writeStatus(QString reservationId, ReservationStatus status, QString successText)
{
    // The model may be destroyed while the write is pending; this pointer then becomes null and is
    // checked before the model is used again.
    const QPointer<AgendaCardActionsModel> self(this);
    auto *providers = container();
    std::exception_ptr failure;
    try {
        co_await providers->read(reservationsRepositoryProvider)->updateReservationStatus(reservationId, status);
        // Reached only after a successful write, so that the agenda reads the reservations afresh.
        providers->invalidate(reservationsStreamProvider);
    } catch (...) {
        // The error is kept rather than shown here, so success and failure share the check that
        // the model still exists.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    showMessage(failure ? QStringLiteral("Erreur : ") + docdb::userErrorText(failure) : successText);
}

void AgendaCardActionsModel::callClient(const QString &reservationId)
{
    const auto reservation = find(reservationId);
    if (!reservation)
        return;
    const ReservationCardActions actions(container()->read(core::urlLauncherProvider), copier());
    // The action returns the text to show; showMessage ignores an empty one.
    showMessage(actions.callClient(*reservation));
}

QVariantMap AgendaCardActionsModel::smsChoices(const QString &reservationId) const
{
    const auto reservation = find(reservationId);
    if (!reservation)
        return {};
    const auto ui = container()->read(reservationUiSettingsProvider);
    // While the settings are loading or have failed, the defaults apply, with both built-in
    // templates on offer.
    const ReservationUiSettings settings = ui.valueOrNull() ? *ui.valueOrNull() : ReservationUiSettings::defaults();
    QVariantList templates;
    // The sheet gets the title and a shortened text, without an id: the position in this list is
    // what sendTemplate expects back.
    for (const auto &t : offeredTemplates(settings))
        templates.append(QVariantMap{{QStringLiteral("title"), t.title}, {QStringLiteral("preview"), preview(t.message)}});
    return {{QStringLiteral("title"), QStringLiteral("Message à ") + contactlinks::customerLabel(*reservation)},
            {QStringLiteral("autoMessagesEnabled"), settings.autoMessagesEnabled},
            {QStringLiteral("templates"), templates}};
}

void AgendaCardActionsModel::sendTemplate(const QString &reservationId, int templateIndex)
{
    const auto reservation = find(reservationId);
    if (!reservation)
        return;
    const auto ui = container()->read(reservationUiSettingsProvider);
    const auto offered = offeredTemplates(ui.valueOrNull() ? *ui.valueOrNull() : ReservationUiSettings::defaults());
    // The index comes from QML and the settings may have changed since the sheet was opened, so
    // one outside the present list sends nothing.
    if (templateIndex < 0 || templateIndex >= offered.size())
        return;
    // The placeholders are filled at sending time, from the reservation and the restaurant name as
    // they are now.
    deliver(*reservation, contactlinks::interpolate(offered[templateIndex].message, *reservation,
                                                    container()->read(restaurantNameForCustomersProvider)));
}

QString AgendaCardActionsModel::customMessagePrefill(const QString &reservationId) const
{
    const auto reservation = find(reservationId);
    const QString name = reservation ? contactlinks::customerLabel(*reservation) : QStringLiteral("Client");
    return QStringLiteral("Bonjour ") + name + QStringLiteral(",\n\nConcernant votre réservation chez ")
        + container()->read(restaurantNameForCustomersProvider) + QStringLiteral(" : ");
}

void AgendaCardActionsModel::sendCustomMessage(const QString &reservationId, const QString &text)
{
    const auto reservation = find(reservationId);
    if (reservation && !text.trimmed().isEmpty())
        deliver(*reservation, text.trimmed());
}

// Shared end of the template and custom message paths, so both get the same launcher, clipboard
// and report to the user.
void AgendaCardActionsModel::deliver(const Reservation &reservation, const QString &text)
{
    const ReservationCardActions actions(container()->read(core::urlLauncherProvider), copier());
    showMessage(actions.deliverSmsOrCopy(reservation, text));
}

void AgendaCardActionsModel::shareDay()
{
    if (!container())
        return;
    auto *providers = container();
    const QDate day = providers->read(selectedAgendaDayProvider);
    const auto ofDay = providers->read(allReservationsForSelectedDayProvider);
    const auto service = providers->read(reservationsShareServiceProvider);
    // A day that has not loaded is shared as an empty list of reservations.
    const QString text =
        service->buildDayReservationsShareText(ofDay.valueOrNull() ? *ofDay.valueOrNull() : QList<Reservation>{}, day);
    auto *share = providers->read(reservationsSharePluginProvider);
    // Starts as failed, so a missing share plugin and one that throws both end in the clipboard
    // fall-back below.
    auto outcome = plugins::ShareOutcome::Failed;
    // Gives a reason for two cases: a plugin that reports failure without throwing, and no plugin
    // at all.
    QString failure = share ? QStringLiteral("le partage a échoué") : QStringLiteral("aucun partage sur cet appareil");
    if (share) {
        // A share layer that fails with an error says why; the message carries it.
        try {
            outcome = share->shareText(text, service->buildShareSubject(day));
        } catch (...) {
            failure = docdb::userErrorText(std::current_exception());
        }
    }
    // Back from the share sheet, an older message no longer applies.
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->hideCurrent();
    // A completed share needs no message from the app.
    if (outcome == plugins::ShareOutcome::Shared)
        return;
    // The desktop has no share sheet: its share layer copied the text, and the screen says so.
    if (outcome == plugins::ShareOutcome::CopiedToClipboard) {
        showMessage(QStringLiteral("Réservations du jour copiées dans le presse-papiers."));
        return;
    }
    // Remaining outcomes: the text is copied first, because the message then states that it has
    // been.
    copier()(text);
    showMessage(QStringLiteral("Erreur partage. Texte copié. (") + failure + QLatin1Char(')'));
}

CopyToClipboard AgendaCardActionsModel::copier() const
{
    auto copy = container()->read(reservationsClipboardProvider);
    // A copy function supplied by the provider takes precedence; an empty one means the system
    // clipboard.
    return copy ? copy : CopyToClipboard(copyToSystemClipboard);
}

void AgendaCardActionsModel::showMessage(const QString &message) const
{
    // Lets callers pass on an action's result unchecked, empty meaning there is nothing to report.
    if (message.isEmpty())
        return;
    if (auto *messenger = kit::messengerOf(scope()))
        messenger->show(message);
}

} // namespace reservations
