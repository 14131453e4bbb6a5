/*
 * Runs the flows that start from a gesture on an order line's card: add one, take one off, cancel,
 * change the course, set a quantity. A flow that needs the card's content looks the line up by id,
 * asks its question through the page's overlays, and hands the change as a closure to
 * runWithScheduledPrintGuard(). The flows are coroutines: the page may go away during a question,
 * so they test the mounted guard before going on. Pending lines are edited directly, while sent
 * ones go through cancelSentLine().
 */
#include "order_line_actions.h"

#include "order_line_card.h"

#include "features/orders/application/room_order_catalog_actions.h"

namespace ordering {

OrderLineActions::OrderLineActions(OrderPageContext &page, QObject *parent) : QObject(parent), m_page(page)
{
}

// Groups the session's lines again at each call and searches the result, so the quantity found is
// the card's total. Empty without a session, or when the id no longer names a card.
std::optional<orders::RoomOrderLine> OrderLineActions::displayLine(const QString &lineId) const
{
    if (!m_page.session)
        return std::nullopt;
    for (const auto &section : orderLineSections(m_page.session->lines))
        for (const auto &line : section.lines)
            if (line.id == lineId)
                return line;
    return std::nullopt;
}

// Searches the raw lines of latestSession(), so the quantity found is that of one stored line and
// not of its group.
std::optional<orders::RoomOrderLine> OrderLineActions::storedLine(const QString &lineId) const
{
    for (const auto &line : m_page.latestSession().lines)
        if (line.id == lineId)
            return line;
    return std::nullopt;
}

void OrderLineActions::quantityFlick(const QString &lineId, double velocity)
{
    // The task isn't awaited: a QCoro task starts at once and carries on after this method
    // returns. A speed of 219 does nothing, 220 opens the dialog.
    if (velocity >= 220.0)
        runQuantity(lineId);
}

// The id is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<void> OrderLineActions::runIncrement(QString lineId)
{
    const auto controller = m_page.services().controller;
    const QString tableId = m_page.tableId;
    // A coroutine lambda reads its captures from the closure object, so that object must outlive
    // the run. As a named local it stays in this frame across the co_await below; a temporary
    // invoked and dropped would not.
    const std::function<QCoro::Task<void>()> change = [controller, tableId, lineId]() -> QCoro::Task<void> {
        orders::RoomOrderCatalogActions actions(controller);
        co_await actions.incrementLine(tableId, lineId);
    };
    co_await m_page.runWithScheduledPrintGuard(change);
}

QCoro::Task<void> OrderLineActions::runDecreaseOrDelete(QString lineId, bool removeWholeLine)
{
    const auto line = displayLine(lineId);
    if (!line)
        co_return;
    // The copy fixes the line as the card showed it, so the question and the change that follow
    // speak of the same quantity.
    const orders::RoomOrderLine shown = *line;
    const std::function<QCoro::Task<void>()> change = [this, shown, removeWholeLine]() -> QCoro::Task<void> {
        co_await decreaseOrDelete(shown, removeWholeLine);
    };
    co_await m_page.runWithScheduledPrintGuard(change);
}

// Runs inside the print guard, called by runDecreaseOrDelete(). A pending line goes whole without
// a question, or loses one unit after one. For any other status both cases ask first, then record
// a cancellation instead of editing the line.
QCoro::Task<void> OrderLineActions::decreaseOrDelete(orders::RoomOrderLine line, bool removeWholeLine)
{
    const auto guard = m_page.guard;
    const auto s = m_page.services();
    const QString tableId = m_page.tableId;
    orders::RoomOrderCatalogActions actions(s.controller);
    if (line.sendStatus == orders::RoomLineSendStatus::pending) {
        if (removeWholeLine) {
            // A grouped card stands for several stored lines: all of them go.
            for (const auto &member : groupMembers(m_page.latestSession(), line))
                co_await actions.removeLine(tableId, member.id);
            co_return;
        }
        // The quantity is the card's total: a card of 3 announces "de 3 a 2", a card of 1 the
        // removal of the line.
        QVariantMap properties;
        properties.insert(QStringLiteral("title"), line.quantity < 2 ? QStringLiteral("Retirer cet article ?")
                                                                     : QStringLiteral("Retirer 1 article ?"));
        properties.insert(QStringLiteral("text"),
                          line.quantity < 2
                              ? QStringLiteral("Cette ligne est encore en attente et sera retiree de la commande.")
                              : QStringLiteral("Cette ligne est encore en attente. La quantite passera de %1 a %2.")
                                    .arg(line.quantity)
                                    .arg(line.quantity - 1));
        const auto overlayKind = OrderKinds::Overlay::ConfirmDecrease;
        const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
        // A dialog closed without an answer, a no, and a page gone in the meantime all leave the
        // order as it was.
        if (!answer || !answer->toBool() || !guard.isMounted())
            co_return;
        co_await actions.decrementLine(tableId, line.id);
        co_return;
    }
    const QString questionTitle = QStringLiteral("Annuler un produit envoye");
    const QString questionText = QStringLiteral("Cette ligne a deja ete envoyee. Une annulation sera ajoutee dans "
                                                      "les corrections a envoyer afin de garder une trace. Continuer ?");
    const bool yes = co_await m_page.askYesNo(questionTitle, questionText);
    if (!yes || !guard.isMounted())
        co_return;
    const qint64 quantity = removeWholeLine ? line.quantity : 1;
    // The message depends on the count returned, which may be below the request: asked for 3, a
    // return of 2 reports 2 as the remaining quantity, and 0 reports that the line was already
    // cancelled in full.
    const qint64 cancelled = co_await actions.cancelSentLine(quantity, line, tableId);
    if (cancelled == 0)
        s.show(QStringLiteral("Cette ligne est deja totalement annulee."));
    else if (cancelled < quantity)
        s.show(QStringLiteral("Seule la quantite restante (%1) a ete annulee.").arg(cancelled));
    else
        s.show(QStringLiteral("Annulation ajoutee dans les corrections a envoyer."));
}

QCoro::Task<void> OrderLineActions::runDoubleTap(QString lineId)
{
    const auto line = displayLine(lineId);
    if (!line || !m_page.session)
        co_return;
    const orders::RoomOrderLine shown = *line;
    QVariantList options{QVariantMap{{QStringLiteral("name"), QStringLiteral("Annuler article")}}};
    // Only a table's lines get the course entry, labelled with the course the line would move to.
    if (!m_page.takeaway()) {
        if (shown.course == orders::RoomLineCourse::entree)
            options.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Repasser en suite")}});
        else
            options.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Passer en entree")}});
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), shown.name);
    properties.insert(QStringLiteral("subtitle"), QStringLiteral("Actions rapides article"));
    properties.insert(QStringLiteral("options"), options);
    const auto overlayKind = OrderKinds::Overlay::LineQuickActions;
    const auto guard = m_page.guard;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    if (!answer || !guard.isMounted())
        co_return;
    // The answer is read as an index into the options: 0 is the cancel entry, which must therefore
    // stay first, and any other value goes on to the course change.
    if (answer->toInt() == 0) {
        // This call enters the print guard by itself, so it isn't wrapped in a closure like the
        // course change below.
        co_await runDecreaseOrDelete(lineId, true);
        co_return;
    }
    const auto controller = m_page.services().controller;
    const QString tableId = m_page.tableId;
    // Worked out from the copy taken before the sheet opened, so the course set is the one its
    // label promised even if the line has changed since.
    const orders::RoomLineCourse course =
        shown.course == orders::RoomLineCourse::entree ? orders::RoomLineCourse::suite : orders::RoomLineCourse::entree;
    const std::function<QCoro::Task<void>()> change = [controller, tableId, lineId, course]() -> QCoro::Task<void> {
        orders::RoomOrderCatalogActions actions(controller);
        co_await actions.setLineCourse(tableId, lineId, course);
    };
    co_await m_page.runWithScheduledPrintGuard(change);
}

// Asks for a new total for the card, then applies the difference from the total shown. The total
// read before the dialog is both the field's first value and the base of the difference.
QCoro::Task<void> OrderLineActions::runQuantity(QString lineId)
{
    const auto line = displayLine(lineId);
    if (!line)
        co_return;
    const orders::RoomOrderLine shown = *line;
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("Modifier la quantite"));
    properties.insert(QStringLiteral("label"), QStringLiteral("Nouvelle quantite"));
    properties.insert(QStringLiteral("hint"), QStringLiteral("Exemple : 2"));
    properties.insert(QStringLiteral("value"), QString::number(shown.quantity));
    // Accepts whole numbers from 1 up, so "0", "-2" and "1.5" get the message. The answer is
    // trimmed and converted the same way below, so a text accepted here also parses there.
    const OverlayRequest::Validator validator = [](const QVariant &value) -> std::optional<QString> {
        bool ok = false;
        const qint64 quantity = value.toString().trimmed().toLongLong(&ok);
        if (ok && quantity >= 1)
            return std::nullopt;
        return QStringLiteral("Entrez un nombre superieur a 0");
    };
    const auto overlayKind = OrderKinds::Overlay::TextInput;
    const auto guard = m_page.guard;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties, validator);
    if (!answer || !guard.isMounted())
        co_return;
    const qint64 wanted = answer->toString().trimmed().toLongLong();
    if (wanted == shown.quantity)
        co_return;
    // The card shows a group: the difference applies, not the number as one line's quantity.
    const auto plan = planQuantityChange(groupMembers(m_page.latestSession(), shown), shown.quantity, wanted);
    const auto controller = m_page.services().controller;
    const QString tableId = m_page.tableId;
    // The plan is computed before the guard and captured by value, so a wait inside the guard
    // doesn't alter it. It holds either increments or reductions, not both: growing from 2 to 5
    // makes three calls of incrementLine() and skips the other two steps.
    const std::function<QCoro::Task<void>()> change = [controller, tableId, shown, plan]() -> QCoro::Task<void> {
        orders::RoomOrderCatalogActions actions(controller);
        for (int i = 0; i < plan.increments; ++i)
            co_await actions.incrementLine(tableId, shown.id);
        // Each entry carries the line's new quantity, not the amount to take off; a line brought
        // to 0 has to be removed instead of set.
        for (const auto &[id, quantity] : plan.pendingChanges) {
            if (quantity <= 0)
                co_await actions.removeLine(tableId, id);
            else
                co_await actions.setLineQuantity(id, quantity, tableId);
        }
        if (plan.sentToCancel > 0)
            co_await actions.cancelSentLine(plan.sentToCancel, shown, tableId);
    };
    co_await m_page.runWithScheduledPrintGuard(change);
}

} // namespace ordering
