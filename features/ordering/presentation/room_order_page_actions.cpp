/*
 * Runs the order page's flows for adding articles, closing the table and cancelling an empty
 * order. Each flow is a coroutine that can outlive the page, so what it needs after a wait is
 * copied first, and the page itself is touched again only if the copied guard still says it is
 * mounted. Questions to the user go through the overlay channel, and the page closes only once the
 * controller's tables confirm the change.
 */
#include "room_order_page_model.h"

#include "core/time/clock.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "features/payment/application/payment_flow_entry.h"

namespace orders {

namespace {

bool goneOrNot(const std::shared_ptr<RoomOrderController> &controller, const QString &tableId,
               const std::function<bool(const RoomTableState &)> &still)
{
    // A table missing from the controller's list counts as gone. One that is listed counts as gone
    // only when the still test fails: after a close, isClosed is true, the test gives false and
    // the result is true.
    for (const auto &table : controller->tables())
        if (table.id == tableId)
            return !still(table);
    return true;
}

} // namespace

void RoomOrderPageModel::pickerClosed()
{
    // The member is emptied before the value is set, so anything that resumes at once finds no
    // picker open, and a second call does nothing.
    if (m_pickerClosed)
        std::exchange(m_pickerClosed, nullptr)->setValue();
}

QCoro::Task<void> RoomOrderPageModel::runPicker()
{
    // A pending m_pickerClosed means a picker is already open, and a second one would replace the
    // deferred that the first flow waits on.
    if (!m_session || m_pickerClosed)
        co_return;
    const auto session = *m_session;
    const bool isTakeaway = takeaway();
    const QVariantMap properties{{QStringLiteral("tableId"), session.id},
                                 {QStringLiteral("tableLabel"), session.label},
                                 {QStringLiteral("pickerTitle"),
                                  isTakeaway ? QStringLiteral("Ajouter • ") + title() : QString()},
                                 {QStringLiteral("takeaway"), isTakeaway}};
    const auto guard = m_guard;
    // Named: a temporary in a co_await expression is destroyed twice by g++ 12.
    const std::function<QCoro::Task<void>()> showPicker = [this, guard, properties]() -> QCoro::Task<void> {
        // The guard may run this later, after a question to the user, when the page can be gone.
        if (!guard.isMounted())
            co_return;
        const auto closed = std::make_shared<core::Deferred<void>>();
        m_pickerClosed = closed;
        emit pickerRequested(properties);
        // The change lasts until pickerClosed is called, so the guarded change covers the whole
        // time the picker is open.
        co_await *closed;
    };
    co_await runWithScheduledPrintGuard(showPicker);
}

QCoro::Task<void> RoomOrderPageModel::runCloseToCashRegister()
{
    const auto guard = m_guard;
    const auto s = services();
    const QString tableId = m_tableId;
    SessionLifecycleActions lifecycle(s.controller);
    const QString message = co_await lifecycle.closeTable(tableId);
    s.show(message);
    // A refused or failed close leaves the table open in the controller, and the page then stays
    // with the message shown.
    if (guard.isMounted() && goneOrNot(s.controller, tableId, [](const auto &t) { return !t.isClosed; }))
        requestClose();
}

QCoro::Task<bool> RoomOrderPageModel::askYesNo(QString title, QString text)
{
    const QString kind = QStringLiteral("yesNo");
    co_return co_await askConfirm(kind, title, text);
}

QCoro::Task<bool> RoomOrderPageModel::askConfirm(QString kind, QString title, QString text)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("text"), text);
    const auto answer = co_await m_overlays->ask(kind, properties);
    // An overlay that ends without an answer counts as a no.
    co_return answer && answer->toBool();
}

QCoro::Task<void> RoomOrderPageModel::runEndOfOrder()
{
    if (!m_session)
        co_return;
    // Only an empty session can be cancelled here; one with content goes to the payment sheet
    // instead.
    if (!isEmptySession(*m_session)) {
        // The payment host placed over the window opens the end-of-order sheet.
        if (auto *providers = container())
            providers->read(payment::paymentFlowEntryProvider)->showEndOrderActionsSheet(m_tableId);
        co_return;
    }
    const auto guard = m_guard;
    const auto s = services();
    const QString tableId = m_tableId;
    const bool isTakeaway = takeaway();
    const QString questionTitle = isTakeaway ? QStringLiteral("Annuler la commande") : QStringLiteral("Annuler la table");
    const QString questionText = isTakeaway ? QStringLiteral("Voulez-vous vraiment annuler cette commande a emporter ?")
                   : QStringLiteral("Voulez-vous vraiment annuler cette table ?");
    const bool yes = co_await askYesNo(questionTitle, questionText);
    if (!yes || !guard.isMounted())
        co_return;
    SessionLifecycleActions lifecycle(s.controller);
    const QString message = co_await lifecycle.deleteEmptyTable(tableId);
    s.show(message);
    if (guard.isMounted() && goneOrNot(s.controller, tableId, [](const auto &t) { return t.isOpen; }))
        requestClose();
}

} // namespace orders
