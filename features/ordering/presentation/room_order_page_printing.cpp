/*
 * Runs the order page's prints: sending everything or one printer's lines, claiming the next
 * course, retrying failed jobs, printing scheduled ones and printing the note. The flows that lock
 * a button set a flag and rebuild before their first wait, then clear it only if the page is still
 * mounted. The services are copied, so the message of a finished print is shown even when the page
 * has gone. The last two methods put a change to the order behind a question when a print is
 * already scheduled.
 */
#include "room_order_page_model.h"

#include "core/time/clock.h"
#include "features/orders/application/orders_data_providers.h"
#include "features/orders/domain/room_order_send_status.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/state/provider_container.h"

namespace orders {

using catalog::PrinterRole;

namespace {

// No instant means print now; it is how the first row of the schedule sheet reaches the production
// service.
std::optional<printing::Instant> instantOf(const ProductionPrintScheduleChoice &choice)
{
    if (!choice.scheduledAt)
        return std::nullopt;
    return printing::Instant::fromDateTime(*choice.scheduledAt);
}

QVariantMap scheduleSheetProperties(const RoomTableState &session, const QList<ProductionScheduleOption> &options)
{
    // The immediate print is always row 0, which moves each option down by one: option 0 is row 1.
    // askProductionPrintSchedule undoes this shift.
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

// There are three outcomes: no value when the sheet is dismissed, which callers treat as a cancel;
// a choice without a time, to print now; and a choice with the time picked.
QCoro::Task<std::optional<ProductionPrintScheduleChoice>> RoomOrderPageModel::askProductionPrintSchedule(
    RoomTableState session)
{
    const auto options = productionPrintScheduleOptions(session, services().clock->now());
    // With nothing to choose from, the user is not asked and the print goes out now.
    if (options.isEmpty())
        co_return ProductionPrintScheduleChoice{};
    const auto properties = scheduleSheetProperties(session, options);
    const QString overlayKind = QStringLiteral("productionSchedule");
    const auto answer = co_await m_overlays->ask(overlayKind, properties);
    if (!answer)
        co_return std::nullopt;
    const int index = answer->toInt();
    // With two options the rows run from 0 to 2: an answer of 2 gives options[1], while 0, or a
    // number outside the rows, means print now.
    if (index <= 0 || index > options.size())
        co_return ProductionPrintScheduleChoice{};
    co_return ProductionPrintScheduleChoice{options[index - 1].scheduledAt};
}

QCoro::Task<void> RoomOrderPageModel::runSend()
{
    // The flag is tested and set with no wait in between, so a second tap cannot start a second
    // send while the schedule sheet or the send is pending.
    if (m_sendAll)
        co_return;
    m_sendAll = true;
    rebuild();
    const auto guard = m_guard;
    const auto s = services();
    QString message;
    try {
        const auto session = latestSession();
        const auto choice = co_await askProductionPrintSchedule(session);
        // A dismissed sheet sends nothing and shows no message, but the button has to be released
        // here because this path skips the end of the method. If the page is gone, its members are
        // left alone.
        if (!choice || !guard.isMounted()) {
            if (guard.isMounted()) {
                m_sendAll = false;
                rebuild();
            }
            co_return;
        }
        auto sending = s.production->sendAll(session, instantOf(*choice));
        message = co_await sending;
    } catch (...) {
        // A failure becomes the message, so success and failure share the same ending and the flag
        // is released in both cases.
        message = printActionErrorMessage(std::current_exception());
    }
    s.show(message);
    if (guard.isMounted()) {
        m_sendAll = false;
        rebuild();
    }
}

// Maps the value of a menu entry to its flow and waits for that flow to end. A value not listed
// here does nothing.
QCoro::Task<void> RoomOrderPageModel::runMenuEntry(QString value)
{
    if (value == QLatin1String("bar"))
        co_await runRoleSend(PrinterRole::bar);
    else if (value == QLatin1String("kitchen"))
        co_await runRoleSend(PrinterRole::cuisine);
    else if (value == QLatin1String("claim_suite"))
        co_await runSuiteClaim();
    else if (value == QLatin1String("print_scheduled_now"))
        co_await runPrintScheduledNow();
    else if (value == QLatin1String("retry_bar_print"))
        co_await runRetry(PrinterRole::bar);
    else if (value == QLatin1String("retry_kitchen_print"))
        co_await runRetry(PrinterRole::cuisine);
    else if (value == QLatin1String("note"))
        co_await runNote(false);
    else if (value == QLatin1String("note_duplicate"))
        co_await runNote(true);
}

QCoro::Task<void> RoomOrderPageModel::runRoleSend(PrinterRole role)
{
    const auto s = services();
    // The block is checked before the flag is taken, so a refusal has nothing to release.
    if (const auto blocked = s.production->blockMessage(role, m_tableId)) {
        s.show(*blocked);
        co_return;
    }
    // This reference points into the page, so it is used only before the first wait. Afterwards
    // the flag is looked up again, once the guard has shown that the page still exists.
    bool &flag = role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen;
    if (flag)
        co_return;
    flag = true;
    rebuild();
    const auto guard = m_guard;
    QString message;
    try {
        const auto session = latestSession();
        const auto choice = co_await askProductionPrintSchedule(session);
        // A dismissed sheet or a vanished page sends nothing and leaves the message empty; the
        // flow still runs on to release the flag.
        if (choice && guard.isMounted()) {
            auto sending = s.production->sendRole(session, role, instantOf(*choice));
            message = co_await sending;
        }
    } catch (...) {
        message = printActionErrorMessage(std::current_exception());
    }
    s.show(message);
    if (guard.isMounted()) {
        (role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen) = false;
        rebuild();
    }
}

// Claims the next course from the kitchen. It follows the steps of runRoleSend but asks for no
// schedule, and it uses the same kitchen flag, so a claim, a kitchen send and a kitchen retry
// exclude each other.
QCoro::Task<void> RoomOrderPageModel::runSuiteClaim()
{
    const auto s = services();
    if (const auto blocked = s.production->blockMessage(PrinterRole::cuisine, m_tableId)) {
        s.show(*blocked);
        co_return;
    }
    if (m_flags.kitchen)
        co_return;
    m_flags.kitchen = true;
    rebuild();
    const auto guard = m_guard;
    QString message;
    try {
        auto claiming = s.production->claimSuite(latestSession());
        message = co_await claiming;
    } catch (...) {
        message = printActionErrorMessage(std::current_exception());
    }
    s.show(message);
    if (guard.isMounted()) {
        m_flags.kitchen = false;
        rebuild();
    }
}

// Takes no flag and touches no page member after the wait, only the copied services, which is why
// it needs no guard.
QCoro::Task<void> RoomOrderPageModel::runPrintScheduledNow()
{
    const auto s = services();
    try {
        auto printing = s.production->printScheduledNow(m_tableId);
        const QString message = co_await printing;
        s.show(message);
    } catch (...) {
        s.show(printActionErrorMessage(std::current_exception()));
    }
}

QCoro::Task<void> RoomOrderPageModel::runRetry(PrinterRole role)
{
    // The flag is the one runRoleSend uses for this printer, so a retry does not start during a
    // send, nor a send during a retry. The other printer stays free.
    bool &flag = role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen;
    if (flag)
        co_return;
    flag = true;
    rebuild();
    const auto guard = m_guard;
    const auto s = services();
    try {
        auto retrying = s.production->retryFailed(m_tableId, role);
        const QString message = co_await retrying;
        s.show(message);
    } catch (...) {
        s.show(printActionErrorMessage(std::current_exception()));
    }
    if (guard.isMounted()) {
        (role == PrinterRole::bar ? m_flags.bar : m_flags.kitchen) = false;
        rebuild();
    }
}

QCoro::Task<void> RoomOrderPageModel::runNote(bool duplicate)
{
    // The note and its duplicate share this flag, so only one of them is printed at a time.
    if (m_flags.cash)
        co_return;
    m_flags.cash = true;
    rebuild();
    const auto guard = m_guard;
    const auto s = services();
    const QString tableId = m_tableId;
    try {
        auto session = latestSession();
        bool allowed = true;
        // Only a closed session needs a verdict before its receipt is printed; an open one goes
        // straight to the print.
        if (session.isClosed) {
            const auto guardService = container()->read(sensitiveActionGuardServiceProvider);
            const auto verdict = co_await guardService->evaluate(RoomOrdersSensitiveAction::finalReceipt, tableId);
            allowed = verdict.allowed;
            // A refusal is always explained: a message that is empty or holds only spaces is
            // replaced by the standard text.
            if (!allowed)
                s.show(verdict.message.trimmed().isEmpty()
                           ? QStringLiteral("Impression bloquee. Resynchronisez puis recommencez.")
                           : verdict.message);
            else if (guard.isMounted())
                session = latestSession();
        }
        // After a refusal the flow still goes on to the end, where the flag is released.
        if (allowed) {
            auto printing = s.production->printNote(session, duplicate);
            const QString message = co_await printing;
            s.show(message);
        }
    } catch (...) {
        // The server away, say: the note is not printed and the screen says so.
        s.show((duplicate ? QStringLiteral("Duplicata non imprime : ") : QStringLiteral("Note non imprimee : "))
               + docdb::userErrorText(std::current_exception()));
    }
    if (guard.isMounted()) {
        m_flags.cash = false;
        rebuild();
    }
}

QCoro::Task<bool> RoomOrderPageModel::confirmScheduledPrintChange(bool regenerate)
{
    const QString text =
        regenerate ? QStringLiteral("Cette commande a deja une impression programmee. Si vous continuez, l ancien ticket "
                                    "programme sera remplace par un nouveau ticket avec les informations a jour.")
                   : QStringLiteral("Cette commande a une impression programmee. Si vous continuez, le ticket programme "
                                    "sera annule.");
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("Impression programmee"));
    properties.insert(QStringLiteral("text"), text);
    const QString overlayKind = QStringLiteral("scheduledPrintChange");
    const auto guard = m_guard;
    const auto answer = co_await m_overlays->ask(overlayKind, properties);
    // A dismissed question counts as a no, and so does a yes that arrives after the page has gone:
    // the change would act on a page that no longer exists.
    co_return answer && answer->toBool() && guard.isMounted();
}

// Hands the change to the production service without running it, together with the question to
// ask. The result tells whether the change ran, not whether the user was asked.
QCoro::Task<bool> RoomOrderPageModel::runWithScheduledPrintGuard(std::function<QCoro::Task<void>()> change,
                                                                 bool regenerate)
{
    const auto s = services();
    // The service passes the flag that picks the wording: true warns that the scheduled ticket
    // will be replaced, false that it will be cancelled.
    const auto confirm = [this](bool again) { return confirmScheduledPrintChange(again); };
    auto changing = s.production->applyChange(m_tableId, std::move(change), regenerate, confirm);
    const auto outcome = co_await changing;
    s.show(outcome.message);
    co_return outcome.ran;
}

} // namespace orders
