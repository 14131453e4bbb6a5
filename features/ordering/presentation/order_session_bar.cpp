/*
 * Turns the page's session into a row of action buttons and runs the flow behind the button that
 * is pressed. A press enters through runAction, which starts one coroutine. Most flows ask
 * something through the page's overlays, call the orders layer, and may then show the returned
 * message and close the page. The page can go away during any wait, so flows take the guard, the
 * services and the table id before waiting and check the guard before touching the page again.
 */
#include "order_session_bar.h"

#include "core/format/french_format.h"
#include "core/time/clock.h"
#include "features/orders/application/room_session_list_providers.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/orders/domain/room_table_state_labels.h"
#include "features/payment/application/payment_flow_entry.h"
#include "platform/state/provider_container.h"

namespace ordering {

using OrderKinds::SessionAction;

namespace {

// Scans the controller's current tables and returns a copy of the match, so the result stays
// usable after the list changes. Flows call it after their change to see what became of the
// session, and nothing means that the table is no longer listed.
std::optional<orders::RoomTableState> findTable(const std::shared_ptr<orders::RoomOrderController> &controller, const QString &id)
{
    for (const auto &table : controller->tables())
        if (table.id == id)
            return table;
    return std::nullopt;
}

} // namespace

OrderSessionBar::OrderSessionBar(OrderPageContext &page, QObject *parent) : QObject(parent), m_page(page)
{
}

void OrderSessionBar::refresh()
{
    // Without a session or a container the list stays empty, and setRows then clears the buttons
    // that were showing.
    auto *providers = m_page.container();
    QVariantList shown;
    if (m_page.session && providers) {
        // Whether any room table is open goes into the button rules along with the session, so a
        // change in other tables can change this bar at the next refresh.
        const bool openTables = !providers->read(orders::openRoomTablesProvider).isEmpty();
        for (const auto &button : actionBarButtons(*m_page.session, openTables))
            shown.append(QVariantMap{{QStringLiteral("id"), QString::number(int(button.action))},
                                     {QStringLiteral("label"), button.label},
                                     {QStringLiteral("action"), int(button.action)},
                                     {QStringLiteral("icon"), button.icon},
                                     {QStringLiteral("enabled"), button.enabled},
                                     {QStringLiteral("filled"), button.filled}});
    }
    m_buttons.setRows(shown);
}

bool OrderSessionBar::showsArrows(double width, double offset, double maxExtent) const
{
    return actionBarShowsArrows(width, m_page.takeaway(), actionBarCanScrollLeft(offset),
                                actionBarCanScrollRight(offset, maxExtent));
}

bool OrderSessionBar::canScrollLeft(double offset) const
{
    return actionBarCanScrollLeft(offset);
}

bool OrderSessionBar::canScrollRight(double offset, double maxExtent) const
{
    return actionBarCanScrollRight(offset, maxExtent);
}

// The message is shown even if the page has gone, because the services were copied before the
// wait. The page closes only once the table is closed or no longer listed, so a table that is
// still not closed keeps its page.
QCoro::Task<void> OrderSessionBar::runCloseToCashRegister()
{
    const auto guard = m_page.guard;
    const auto s = m_page.services();
    const QString tableId = m_page.tableId;
    orders::SessionLifecycleActions lifecycle(s.controller);
    const QString message = co_await lifecycle.closeTable(tableId);
    s.show(message);
    const auto after = findTable(s.controller, tableId);
    if (guard.isMounted() && (!after || after->isClosed))
        m_page.close();
}

QCoro::Task<void> OrderSessionBar::runEndOfOrder()
{
    if (!m_page.session)
        co_return;
    // A session that isn't empty is handed to the payment flow and this coroutine ends at once,
    // without waiting for the sheet. Only an empty session goes on to the cancel question below.
    if (!isEmptySession(*m_page.session)) {
        // The payment host placed over the window opens the end-of-order sheet.
        if (auto *providers = m_page.container())
            providers->read(payment::paymentFlowEntryProvider)->showEndOrderActionsSheet(m_page.tableId);
        co_return;
    }
    const auto guard = m_page.guard;
    const auto s = m_page.services();
    const QString tableId = m_page.tableId;
    // Read before the question, so the title and the text speak of the same kind of session.
    const bool isTakeaway = m_page.takeaway();
    const QString questionTitle = isTakeaway ? QStringLiteral("Annuler la commande") : QStringLiteral("Annuler la table");
    const QString questionText = isTakeaway ? QStringLiteral("Voulez-vous vraiment annuler cette commande a emporter ?")
                                            : QStringLiteral("Voulez-vous vraiment annuler cette table ?");
    const bool yes = co_await m_page.askYesNo(questionTitle, questionText);
    // A dismissed page and a refusal end the same way: nothing is deleted. The guard is needed
    // because the question can stay open while the page goes away.
    if (!yes || !guard.isMounted())
        co_return;
    orders::SessionLifecycleActions lifecycle(s.controller);
    const QString message = co_await lifecycle.deleteEmptyTable(tableId);
    s.show(message);
    // The outcome is judged by looking the table up again, not by the message text. If it is still
    // open, the page stays.
    const auto after = findTable(s.controller, tableId);
    if (guard.isMounted() && (!after || !after->isOpen))
        m_page.close();
}

// Nothing means cancelled, while an empty text is a real answer: typing only spaces returns an
// empty string, which the caller passes on as the new value. The wait after the answer lets the
// overlay finish closing before the caller goes on.
QCoro::Task<std::optional<QString>> OrderSessionBar::askText(QVariantMap properties)
{
    const auto overlayKind = OrderKinds::Overlay::TextInput;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    if (!answer)
        co_return std::nullopt;
    co_await OrderPageContext::settleAfterOverlayPop();
    co_return answer->toString().trimmed();
}

QCoro::Task<void> OrderSessionBar::runAction(OrderKinds::SessionAction action)
{
    // The text, covers and delivery flows dereference the session without testing it, so this
    // check is their precondition.
    if (!m_page.session)
        co_return;
    switch (action) {
    case SessionAction::CloseToCashRegister:
        co_await runCloseToCashRegister();
        break;
    case SessionAction::EndOfOrder:
        co_await runEndOfOrder();
        break;
    case SessionAction::Clear:
        co_await runClear();
        break;
    case SessionAction::SetCovers:
        co_await runCovers();
        break;
    case SessionAction::Attach:
        co_await runAttach();
        break;
    // Time and date share one flow. The flag is true for the time and false for the date.
    case SessionAction::DeliveryTime:
    case SessionAction::DeliveryDate:
        co_await runDeliveryChange(action == SessionAction::DeliveryTime);
        break;
    case SessionAction::TableNote:
    case SessionAction::CustomerName:
    case SessionAction::CustomerPhone:
        co_await runTextSetter(action);
        break;
    }
}

// A room table is deleted without a question through deleteEmptyTable, while a takeaway order
// needs a yes and then runs its cancel inside the scheduled print guard. Both paths meet at the
// message, and the page closes only if the session is gone or no longer open.
QCoro::Task<void> OrderSessionBar::runClear()
{
    const auto guard = m_page.guard;
    const auto s = m_page.services();
    const QString tableId = m_page.tableId;
    orders::SessionLifecycleActions lifecycle(s.controller);
    QString message;
    if (!m_page.takeaway()) {
        message = co_await lifecycle.deleteEmptyTable(tableId);
    } else {
        const QString questionTitle = QStringLiteral("Annuler la commande");
        const QString questionText = QStringLiteral("Voulez-vous vraiment annuler ou effacer cette commande a "
                                                          "emporter ?");
        const bool yes = co_await m_page.askYesNo(questionTitle, questionText);
        if (!yes || !guard.isMounted())
            co_return;
        // This captures the lifecycle object and the message by reference. Both live in this
        // coroutine's frame, which stays suspended on the await below until the guarded call is
        // over.
        const std::function<QCoro::Task<void>()> cancel = [&lifecycle, &message, tableId]() -> QCoro::Task<void> {
            message = co_await lifecycle.cancelTakeawayOrder(tableId);
        };
        // False ends the flow here, with no message and the page left open.
        const bool ran = co_await m_page.runWithScheduledPrintGuard(cancel, false);
        if (!ran)
            co_return;
    }
    // An empty message stops the flow before the table is looked up, so the page stays as it is.
    if (message.isEmpty())
        co_return;
    s.show(message);
    const auto after = findTable(s.controller, tableId);
    if (guard.isMounted() && (!after || !after->isOpen))
        m_page.close();
}

// Picks the dialog's texts and current value by action, then saves the answer with the matching
// setter. Any action other than the note, the name and the phone returns before a dialog opens.
QCoro::Task<void> OrderSessionBar::runTextSetter(OrderKinds::SessionAction action)
{
    // A copy, so the values put in the dialog don't depend on the page's session staying in place.
    const auto session = *m_page.session;
    QVariantMap properties;
    if (action == SessionAction::TableNote) {
        properties = {{QStringLiteral("title"), QStringLiteral("Note / libelle de table")},
                      {QStringLiteral("label"), QStringLiteral("Exemple : Terrasse, VIP, Famille")},
                      {QStringLiteral("value"), session.tableNote.value_or(QString())}};
    } else if (action == SessionAction::CustomerName) {
        properties = {{QStringLiteral("title"), QStringLiteral("Nom du client")},
                      {QStringLiteral("label"), QStringLiteral("Client")},
                      {QStringLiteral("hint"), QStringLiteral("Exemple : Martin Dupont")},
                      {QStringLiteral("value"), session.customerName.value_or(QString())}};
    } else if (action == SessionAction::CustomerPhone) {
        properties = {{QStringLiteral("title"), QStringLiteral("Telephone du client")},
                      {QStringLiteral("label"), QStringLiteral("Telephone")},
                      {QStringLiteral("hint"), QStringLiteral("Exemple : 06 12 34 56 78")},
                      {QStringLiteral("phone"), true},
                      {QStringLiteral("value"), session.customerPhone.value_or(QString())}};
    } else {
        co_return;
    }
    const auto guard = m_page.guard;
    const auto text = co_await askText(properties);
    if (!text || !guard.isMounted())
        co_return;
    const auto controller = m_page.services().controller;
    const QString tableId = m_page.tableId;
    const QString value = *text;
    // Everything is captured by value and the lifecycle object is built inside, so the change
    // depends on nothing from the page while it runs.
    const std::function<QCoro::Task<void>()> change = [controller, tableId, value, action]() -> QCoro::Task<void> {
        orders::SessionLifecycleActions lifecycle(controller);
        if (action == SessionAction::TableNote)
            co_await controller->setTableNote(tableId, value);
        else if (action == SessionAction::CustomerName)
            co_await lifecycle.setCustomerName(tableId, value);
        else
            co_await lifecycle.setCustomerPhone(tableId, value);
    };
    co_await m_page.runWithScheduledPrintGuard(change);
}

// The dialog starts from the session's current covers. The new number goes straight to the
// controller, without the scheduled print guard that the text and delivery changes pass through.
QCoro::Task<void> OrderSessionBar::runCovers()
{
    QVariantMap properties;
    properties.insert(QStringLiteral("covers"), m_page.session->covers);
    const auto overlayKind = OrderKinds::Overlay::Covers;
    const auto guard = m_page.guard;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    if (!answer || !guard.isMounted())
        co_return;
    co_await m_page.services().controller->setCovers(m_page.tableId, answer->toInt());
}

QCoro::Task<void> OrderSessionBar::runAttach()
{
    // This local list is kept through the dialog. The answer is a position in it, so it still
    // names the table the user saw even if other tables open or close meanwhile.
    const auto tables = m_page.container()->read(orders::openRoomTablesProvider);
    QVariantList rows;
    for (const auto &table : tables)
        rows.append(QVariantMap{{QStringLiteral("name"), orders::openedAtLabel(table)},
                                {QStringLiteral("detail"), QStringLiteral("%1 lignes • ").arg(table.lines.size()) +
                                                               core::formatFixed(table.total(), 2) +
                                                               QStringLiteral(" EUR")}});
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("Ajouter a une table"));
    properties.insert(QStringLiteral("subtitle"),
                      QStringLiteral("Les lignes emportees garderont leurs prix et TVA a emporter."));
    properties.insert(QStringLiteral("options"), rows);
    const auto overlayKind = OrderKinds::Overlay::SelectTable;
    const auto guard = m_page.guard;
    const auto s = m_page.services();
    const QString tableId = m_page.tableId;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    // With three tables, answers 0 to 2 are accepted, while -1 or 3 ends the flow without
    // attaching anything.
    if (!answer || answer->toInt() < 0 || answer->toInt() >= tables.size())
        co_return;
    orders::SessionLifecycleActions lifecycle(s.controller);
    // The order of the ids matters: first the room table that receives the lines, then the
    // takeaway session being joined to it.
    const QString message = co_await lifecycle.attachTakeawayToRoomTable(tables[answer->toInt()].id, tableId);
    s.show(message);
    if (guard.isMounted())
        m_page.close();
}

QCoro::Task<void> OrderSessionBar::runDeliveryChange(bool time)
{
    const auto session = *m_page.session;
    // The clock is read once, so the starting value and the validator's date limits rest on the
    // same moment even if the dialog stays open past midnight.
    const QDateTime started = m_page.services().clock->now();
    // With no delivery set, the current moment is the base, and the half the user doesn't edit
    // comes from it.
    const QDateTime base = session.deliveryAt.value_or(started).toLocalTime();
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), time ? QStringLiteral("Heure de livraison")
                                                    : QStringLiteral("Date de livraison"));
    properties.insert(QStringLiteral("label"), time ? QStringLiteral("HH:mm") : QStringLiteral("JJ/MM/AAAA"));
    properties.insert(QStringLiteral("value"), time ? base.toString(QStringLiteral("HH:mm"))
                                                    : base.toString(QStringLiteral("dd/MM/yyyy")));
    const auto overlayKind = OrderKinds::Overlay::TextInput;
    const auto guard = m_page.guard;
    // Runs on each answer while the dialog is open. A returned text keeps it open with that error,
    // so the code after the wait only sees input that parsed.
    const OverlayRequest::Validator validator = [time, started](const QVariant &value) -> std::optional<QString> {
        const QString text = value.toString().trimmed();
        if (time && QTime::fromString(text, QStringLiteral("HH:mm")).isValid())
            return std::nullopt;
        const QDate date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
        const QDate today = started.toLocalTime().date();
        // Both limits are included. If today is in 2025, dates from 01/01/2024 to 01/01/2026 pass
        // and 02/01/2026 is refused.
        if (!time && date.isValid() && date >= QDate(today.year() - 1, 1, 1) && date <= QDate(today.year() + 1, 1, 1))
            return std::nullopt;
        return time ? QStringLiteral("Entrez une heure valide.") : QStringLiteral("Entrez une date valide.");
    };
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties, validator);
    if (!answer || !guard.isMounted())
        co_return;
    co_await OrderPageContext::settleAfterOverlayPop();
    // Settling is a second wait, so the page may have gone since the check above.
    if (!guard.isMounted())
        co_return;
    const QString text = answer->toString().trimmed();
    // Only the edited half is replaced. From 12 June 19:30, entering 20:15 gives 12 June 20:15,
    // and entering 14 June gives 14 June 19:30.
    QDateTime chosen = base;
    if (time)
        chosen.setTime(QTime::fromString(text, QStringLiteral("HH:mm")));
    else
        chosen.setDate(QDate::fromString(text, QStringLiteral("dd/MM/yyyy")));
    // Drops the seconds and milliseconds that a base taken from the clock carries: 18:42:37
    // becomes 18:42:00.
    chosen.setTime(QTime(chosen.time().hour(), chosen.time().minute(), 0));
    const auto controller = m_page.services().controller;
    const QString tableId = m_page.tableId;
    const std::function<QCoro::Task<void>()> change = [controller, tableId, chosen]() -> QCoro::Task<void> {
        orders::SessionLifecycleActions lifecycle(controller);
        co_await lifecycle.setDeliveryAt(tableId, chosen);
    };
    co_await m_page.runWithScheduledPrintGuard(change);
}

} // namespace ordering
