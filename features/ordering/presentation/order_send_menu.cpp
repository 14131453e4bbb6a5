/*
 * Runs the send button and the print menu of the order page. runSend() and runEntry() pick an
 * action; except for printing scheduled tickets now, it goes through runWhileFlagged(), which
 * raises a flag, awaits the action, shows its message and lowers the flag. refresh() turns those
 * flags and the page's print situation into the button label and the menu rows. A coroutine can
 * outlive the page, so after a wait a copied guard is checked before the page is touched.
 */
#include "order_send_menu.h"

#include "core/time/clock.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/domain/room_order_send_status.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

namespace ordering {

using catalog::PrinterRole;

namespace {

// A choice without a time stays empty, which stands for printing now.
std::optional<printing::Instant> instantOf(const ProductionPrintScheduleChoice &choice)
{
    if (!choice.scheduledAt)
        return std::nullopt;
    return printing::Instant::fromDateTime(*choice.scheduledAt);
}

// Needs deliveryAt to be set. The caller ensures this by coming here only with a non-empty option
// list, which exists only for a takeaway with a delivery time.
QVariantMap scheduleSheetProperties(const orders::RoomTableState &session, const QList<ProductionScheduleOption> &options)
{
    // Row 0 prints now, so options[n] sits at row n + 1; askProductionPrintSchedule() relies on
    // this shift.
    QVariantList rows{QVariantMap{{QStringLiteral("name"), QStringLiteral("Imprimer maintenant")}}};
    for (const auto &option : options)
        rows.append(QVariantMap{{QStringLiteral("name"), option.title}, {QStringLiteral("detail"), option.subtitle}});
    return {{QStringLiteral("title"), QStringLiteral("Impression production")},
            {QStringLiteral("subtitle"),
             QStringLiteral("Livraison prevue le ") +
                 session.deliveryAt->toLocalTime().toString(QStringLiteral("dd/MM HH:mm"))},
            {QStringLiteral("options"), rows}};
}

} // namespace

OrderSendMenu::OrderSendMenu(OrderPageContext &page, QObject *parent) : QObject(parent), m_page(page)
{
    refresh();
}

void OrderSendMenu::refresh()
{
    // One raised flag disables the entire menu, whatever printMenuEntries() says of the single
    // entry.
    const bool enabled = !m_sendAll && !m_flags.bar && !m_flags.kitchen && !m_flags.cash;
    const auto label = sendButtonLabel(m_page.print, m_sendAll, m_flags.bar || m_flags.kitchen);
    QVariantList shown;
    if (m_page.session)
        for (const auto &entry : printMenuEntries(m_page.latestSession(), m_page.print, m_flags))
            shown.append(QVariantMap{{QStringLiteral("id"), QString::number(int(entry.value))},
                                     {QStringLiteral("label"), entry.label},
                                     {QStringLiteral("value"), int(entry.value)},
                                     {QStringLiteral("enabled"), entry.enabled && enabled}});
    m_entries.setRows(shown);
    // The rows are set on each call; the signal goes out only if the label or the menu state
    // differs from the last one.
    if (label.buttonText == m_label.buttonText && label.badgeCount == m_label.badgeCount
        && label.isActive == m_label.isActive && label.retries == m_label.retries && enabled == m_menuEnabled)
        return;
    m_label = label;
    m_menuEnabled = enabled;
    emit changed();
}

// An empty result means the question was dismissed and nothing may be sent; a result without a
// time means print now. The session is taken by value, so the coroutine owns it across the wait.
QCoro::Task<std::optional<ProductionPrintScheduleChoice>> OrderSendMenu::askProductionPrintSchedule(orders::RoomTableState session)
{
    const auto options = productionPrintScheduleOptions(session, m_page.services().clock->now());
    if (options.isEmpty())
        co_return ProductionPrintScheduleChoice{};
    const auto properties = scheduleSheetProperties(session, options);
    const auto overlayKind = OrderKinds::Overlay::ProductionSchedule;
    const auto answer = co_await m_page.overlays()->ask(overlayKind, properties);
    if (!answer)
        co_return std::nullopt;
    const int index = answer->toInt();
    // Row 0, an answer that is no number and an index past the end all mean print now; row 2 gives
    // options[1].
    if (index <= 0 || index > options.size())
        co_return ProductionPrintScheduleChoice{};
    co_return ProductionPrintScheduleChoice{options[index - 1].scheduledAt};
}

// The flag must be a member of this menu, not a caller's local, as it is written again after the
// wait. The action is held by value so that its lambda's captures last until the coroutine it
// started has ended.
QCoro::Task<void> OrderSendMenu::runWhileFlagged(bool &flag, std::function<QCoro::Task<QString>()> action)
{
    // A second tap while the same flag is up is dropped.
    if (flag)
        co_return;
    flag = true;
    m_page.redraw();
    const auto guard = m_page.guard;
    // Copied before the wait, so the message can still be shown when the page has gone.
    const auto s = m_page.services();
    QString message;
    try {
        auto running = action();
        message = co_await running;
    } catch (...) {
        message = printActionErrorMessage(std::current_exception());
    }
    s.show(message);
    // The reference to the flag may no longer be valid once the page is gone, so it is then left
    // alone.
    if (guard.isMounted()) {
        flag = false;
        m_page.redraw();
    }
}

QCoro::Task<void> OrderSendMenu::runSend()
{
    // Follows the label as last refreshed, so a tap does what the button reads.
    if (m_label.retries) {
        co_await runRetryAll();
        co_return;
    }
    const auto guard = m_page.guard;
    const std::function<QCoro::Task<QString>()> send = [this, guard]() -> QCoro::Task<QString> {
        const auto session = m_page.latestSession();
        const auto choice = co_await askProductionPrintSchedule(session);
        // The question was dismissed, or the page closed while it was open: nothing is sent.
        if (!choice || !guard.isMounted())
            co_return QString();
        const auto production = m_page.services().production;
        auto sending = production->sendAll(session, instantOf(*choice));
        const QString message = co_await sending;
        co_return message;
    };
    co_await runWhileFlagged(m_sendAll, send);
}

QCoro::Task<void> OrderSendMenu::runEntry(OrderKinds::PrintMenuAction action)
{
    using Action = OrderKinds::PrintMenuAction;
    switch (action) {
    case Action::SendBar:
        co_await runRoleSend(PrinterRole::bar);
        break;
    case Action::SendKitchen:
        co_await runRoleSend(PrinterRole::cuisine);
        break;
    case Action::ClaimSuite:
        co_await runSuiteClaim();
        break;
    case Action::PrintScheduledNow:
        co_await runPrintScheduledNow();
        break;
    case Action::RetryBar:
        co_await runRetry(PrinterRole::bar);
        break;
    case Action::RetryKitchen:
        co_await runRetry(PrinterRole::cuisine);
        break;
    case Action::PrintNote:
        co_await runNote(false);
        break;
    case Action::PrintDuplicate:
        co_await runNote(true);
        break;
    }
}

QCoro::Task<void> OrderSendMenu::runRoleSend(PrinterRole role)
{
    const auto production = m_page.services().production;
    // A blocked printer is reported before a flag is raised or a print time is asked.
    if (const auto blocked = production->blockMessage(role, m_page.tableId)) {
        m_page.services().show(*blocked);
        co_return;
    }
    const auto guard = m_page.guard;
    const std::function<QCoro::Task<QString>()> send = [this, guard, production, role]() -> QCoro::Task<QString> {
        const auto session = m_page.latestSession();
        const auto choice = co_await askProductionPrintSchedule(session);
        if (!choice || !guard.isMounted())
            co_return QString();
        auto sending = production->sendRole(session, role, instantOf(*choice));
        const QString message = co_await sending;
        co_return message;
    };
    co_await runWhileFlagged(role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen, send);
}

QCoro::Task<void> OrderSendMenu::runSuiteClaim()
{
    const auto production = m_page.services().production;
    if (const auto blocked = production->blockMessage(PrinterRole::cuisine, m_page.tableId)) {
        m_page.services().show(*blocked);
        co_return;
    }
    // Copied into the lambda, so the claim works on the session as it was at the tap.
    const auto session = m_page.latestSession();
    const std::function<QCoro::Task<QString>()> claim = [production, session] {
        return production->claimSuite(session);
    };
    co_await runWhileFlagged(m_flags.kitchen, claim);
}

QCoro::Task<void> OrderSendMenu::runPrintScheduledNow()
{
    // A copy, since the page may be gone when the answer arrives.
    const auto s = m_page.services();
    try {
        auto printing = s.production->printScheduledNow(m_page.tableId);
        const QString message = co_await printing;
        s.show(message);
    } catch (...) {
        s.show(printActionErrorMessage(std::current_exception()));
    }
}

QCoro::Task<void> OrderSendMenu::runRetry(PrinterRole role)
{
    const auto production = m_page.services().production;
    const QString tableId = m_page.tableId;
    const std::function<QCoro::Task<QString>()> retry = [production, tableId, role] {
        return production->retryFailed(tableId, role);
    };
    co_await runWhileFlagged(role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen, retry);
}

// Shares m_sendAll with sending, so a retry of all tickets and a send exclude each other.
QCoro::Task<void> OrderSendMenu::runRetryAll()
{
    const auto production = m_page.services().production;
    const QString tableId = m_page.tableId;
    const std::function<QCoro::Task<QString>()> retry = [production, tableId] {
        return production->retryAllFailed(tableId);
    };
    co_await runWhileFlagged(m_sendAll, retry);
}

// Errors are caught inside the action so that the text can name the note or the duplicate; they do
// not reach the general handler in runWhileFlagged().
QCoro::Task<void> OrderSendMenu::runNote(bool duplicate)
{
    const auto guard = m_page.guard;
    const std::function<QCoro::Task<QString>()> print = [this, guard, duplicate]() -> QCoro::Task<QString> {
        const auto production = m_page.services().production;
        const QString tableId = m_page.tableId;
        try {
            auto session = m_page.latestSession();
            // A closed session needs a verdict first; an open one prints at once. A refusal
            // returns its own message, or a fixed text when that is blank.
            if (session.isClosed) {
                const auto guardService = m_page.container()->read(orders::sensitiveActionGuardServiceProvider);
                const auto verdict = co_await guardService->evaluate(orders::RoomOrdersSensitiveAction::finalReceipt, tableId);
                if (!verdict.allowed)
                    co_return verdict.message.trimmed().isEmpty()
                        ? QStringLiteral("Impression bloquee. Resynchronisez puis recommencez.")
                        : verdict.message;
                // The session may have changed during the check, so the latest is taken while the
                // page exists; otherwise the copy read before the check is printed.
                if (guard.isMounted())
                    session = m_page.latestSession();
            }
            auto printing = production->printNote(session, duplicate);
            const QString message = co_await printing;
            co_return message;
        } catch (...) {
            // The server away, say: the note is not printed and the screen says so.
            co_return (duplicate ? QStringLiteral("Duplicata non imprime : ") : QStringLiteral("Note non imprimee : "))
                + docdb::userErrorText(std::current_exception());
        }
    };
    co_await runWhileFlagged(m_flags.cash, print);
}

} // namespace ordering
