/*
 * Plays a waiter on one device by drawing random actions and carrying them out through the
 * device's controller, print service and print queue. step() awaits one action at a time; an
 * action reads the session before and usually after its call, and writes to the ledger what the
 * application confirmed. m_open holds the sessions this waiter works on: open() adds to it,
 * settleAndClose() and merge() remove from it, and resume() rebuilds it from the ledger. The
 * choices come from one generator, so adding or moving a draw changes the ones after it for the
 * same seed.
 */
#include "waiter.h"

#include "features/orders/application/discount_actions.h"
#include "features/orders/application/duplicate_table_actions.h"
#include "features/orders/application/payment_actions.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/session_lifecycle_actions.h"
#include "platform/docdb/server_reach.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace rush {

using orders::RoomTableState;

namespace {

QJsonArray idsOf(const QList<orders::RoomOrderLine> &lines)
{
    QJsonArray ids;
    for (const auto &line : lines)
        ids.append(line.id);
    return ids;
}

// Rounds to two decimals, so 7.456 becomes 7.46.
double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

} // namespace

Waiter::Waiter(DeviceStack &device, Ledger &ledger, int deviceIndex, quint64 seed, QString customerId, Habits habits)
    : m_device(device), m_ledger(ledger), m_index(deviceIndex), m_random(seed), m_customerId(std::move(customerId)),
      m_habits(habits)
{
}

// Replays the entries in order, so what is left in m_open was opened and neither closed nor merged
// away: opening A and B, then merging B into A, leaves A. The start entries move the article
// counter: after two of them it is 200000 and the next token ends in n200001z. Tokens stay
// distinct as long as one start adds no more than 100000 articles.
void Waiter::resume(const QList<QJsonObject> &entries)
{
    int starts = 0;
    for (const QJsonObject &entry : entries) {
        const QString action = entry.value(QStringLiteral("a")).toString();
        const QString table = entry.value(QStringLiteral("t")).toString();
        if (action == QLatin1String("start"))
            ++starts;
        else if (action == QLatin1String("open"))
            m_open.append(table);
        else if (action == QLatin1String("close"))
            m_open.removeAll(table);
        else if (action == QLatin1String("merge"))
            m_open.removeAll(entry.value(QStringLiteral("src")).toString());
    }
    // Tokens of a new start never meet those of an earlier one, acknowledged or not.
    m_articles = starts * 100000;
}

// Gives a copy of the session as the controller lists it now, or nothing if it is not listed. The
// copy does not follow later changes, so callers ask again after awaiting an action.
std::optional<RoomTableState> Waiter::session(const QString &tableId) const
{
    for (const RoomTableState &table : m_device.controller->tables())
        if (table.id == tableId)
            return table;
    return std::nullopt;
}

// Empty when no session is open. step() opens one in that case before it would use the name.
QString Waiter::pickTable()
{
    return m_open.isEmpty() ? QString() : m_open.at(int(m_random.bounded(quint32(m_open.size()))));
}

// Takes the smallest id rather than the first in list order, so devices that hold the same
// sessions agree on the table even if their lists are ordered differently. When no open session
// has lines to send, the chosen table stands.
QString Waiter::tableToSend(const QString &chosen) const
{
    if (!m_habits.sharedSends || docdb::reachesServerNow(*m_device.documents))
        return chosen;
    std::optional<QString> first;
    for (const RoomTableState &table : m_device.controller->tables()) {
        if (!table.isOpen || table.isClosed || (first && *first <= table.id))
            continue;
        const bool waiting = std::any_of(table.lines.cbegin(), table.lines.cend(), [](const orders::RoomOrderLine &line) {
            return line.sendStatus == orders::RoomLineSendStatus::pending && line.requiresProductionPrint();
        });
        if (waiting)
            first = table.id;
    }
    return first.value_or(chosen);
}

// A draw of 0.5 between 2.0 and 32.0 gives 17.00.
double Waiter::price(double low, double high)
{
    return cents(low + (high - low) * m_random.generateDouble());
}

// Below two open sessions it opens one whatever the roll. Otherwise, out of 100: 0 to 7 opens
// while fewer than five are open, up to 49 adds an article, 50 to 69 sends, 70 to 75 cancels, 76
// to 79 merges, and the rest settles. Without the merging habit, 76 to 79 settles too, and a
// session with fewer than three lines gets another article instead of being settled.
QCoro::Task<void> Waiter::step()
{
    const quint32 roll = m_random.bounded(100u);
    const QString table = pickTable();
    if (m_open.size() < 2 || (roll < 8 && m_open.size() < 5))
        co_await open();
    else if (roll < 50)
        co_await addArticle(table);
    else if (roll < 70)
        co_await send(tableToSend(table));
    else if (roll < 76)
        co_await cancelSentLine(table);
    else if (roll < 80 && m_habits.merges)
        co_await merge();
    else if (auto found = session(table); found && found->lines.size() >= 3)
        co_await settleAndClose(table);
    else
        co_await addArticle(table);
}

QCoro::Task<void> Waiter::sendEverything()
{
    // A copy, so that the loop stays valid if m_open changes while a send is suspended. The tables
    // go straight to send(), not through tableToSend(), so only this waiter's sessions are
    // concerned.
    const QStringList tables = m_open;
    for (const QString &table : tables)
        co_await send(table);
}

// Uses the same test as send(): a pending line that needs no production ticket does not count,
// since send() would never clear it.
bool Waiter::hasPendingLines() const
{
    for (const QString &table : m_open)
        if (const auto found = session(table))
            for (const auto &line : found->lines)
                if (line.sendStatus == orders::RoomLineSendStatus::pending && line.requiresProductionPrint())
                    return true;
    return false;
}

QCoro::Task<void> Waiter::open()
{
    const bool takeaway = m_random.bounded(4u) == 0;
    QElapsedTimer timer;
    // Started before the call, because a QCoro task begins running as soon as it is called, not
    // when it is awaited.
    timer.start();
    auto creation = takeaway ? m_device.controller->addTakeawayOrder() : m_device.controller->addTable();
    const orders::RoomSessionCreationResult created = co_await creation;
    m_open.append(created.state.id);
    m_ledger.append({{QStringLiteral("a"), QStringLiteral("open")},
                     {QStringLiteral("t"), created.state.id},
                     {QStringLiteral("takeaway"), takeaway},
                     {QStringLiteral("ms"), double(timer.elapsed())}});
}

QCoro::Task<void> Waiter::addArticle(QString tableId)
{
    // The token makes the article name unique, for example k3n12z for the twelfth article of
    // device 3. The name is then the key by which the stored line is found again below, since its
    // id is only known from the controller.
    const QString token = QStringLiteral("k%1n%2z").arg(m_index).arg(++m_articles);
    const bool bar = m_random.bounded(3u) == 0;
    orders::RoomCatalogItemAdditionRequest request;
    request.category.id = bar ? QStringLiteral("boissons") : QStringLiteral("plats");
    request.category.name = bar ? QStringLiteral("Boissons") : QStringLiteral("Plats");
    request.item.id = QStringLiteral("item-") + token;
    request.item.categoryId = request.category.id;
    request.item.name = (bar ? QStringLiteral("Verre ") : QStringLiteral("Plat ")) + token;
    request.item.printerRoles = {bar ? QStringLiteral("bar") : QStringLiteral("cuisine")};
    request.unitPrice = price(2.0, 32.0);
    request.quantity = 1 + qint64(m_random.bounded(3u));
    if (m_random.bounded(4u) == 0)
        request.supplement = orders::RoomSelectedSupplement{.categoryId = QStringLiteral("supplements"),
                                                            .itemId = QStringLiteral("sauce"),
                                                            .name = QStringLiteral("Sauce poivre"),
                                                            .unitPrice = price(0.5, 3.0)};
    orders::RoomOrderCatalogActions actions(m_device.controller);
    QElapsedTimer timer;
    timer.start();
    auto addition = actions.addCatalogItemsBatch(tableId, {request});
    const QString refusal = co_await addition;
    // Taken before any note is set, so the time logged covers the addition alone.
    const qint64 took = timer.elapsed();
    const auto stored = session(tableId);
    if (!refusal.isEmpty() || !stored)
        co_return;
    std::optional<QString> note;
    if (m_random.bounded(5u) == 0) {
        for (const auto &line : stored->lines) {
            if (line.name != request.item.name)
                continue;
            note = QStringLiteral("sans sel");
            // On every unit, so the line stays one line.
            auto noting = actions.setLineNote(tableId, line.id, *note, line.quantity);
            co_await noting;
            break;
        }
    }
    // Read again, because the lines in stored date from before the note.
    const auto noted = session(tableId);
    // Each line that carries the name gets its own entry, with the id, quantity and unit price the
    // controller holds rather than those requested.
    for (const auto &line : noted ? noted->lines : QList<orders::RoomOrderLine>{}) {
        if (line.name != request.item.name)
            continue;
        m_ledger.append({{QStringLiteral("a"), QStringLiteral("add")},
                         {QStringLiteral("t"), tableId},
                         {QStringLiteral("line"), line.id},
                         {QStringLiteral("name"), line.name},
                         {QStringLiteral("role"), request.item.printerRoles.first()},
                         {QStringLiteral("qty"), double(line.quantity)},
                         {QStringLiteral("price"), line.unitPrice},
                         {QStringLiteral("note"), note.value_or(QString())},
                         {QStringLiteral("ms"), double(took)}});
    }
}

// Ends in one of four ways: nothing to send, a ticket still on its way, failed tickets retried, or
// a new ticket for the pending lines. Only the last writes a send entry, and retries write their
// own. The caller is not told which it was, so it must read the session again to know what is
// still pending.
QCoro::Task<void> Waiter::send(QString tableId)
{
    const auto found = session(tableId);
    if (!found)
        co_return;
    QList<orders::RoomOrderLine> pending;
    for (const auto &line : found->lines)
        if (line.sendStatus == orders::RoomLineSendStatus::pending && line.requiresProductionPrint())
            pending.append(line);
    if (pending.isEmpty())
        co_return;
    // As on the order page: "Envoyer" waits while a ticket of the session is being printed,
    // and a failed one is retried rather than printed again inside a new ticket.
    auto reading = m_device.queue->readJobsForTable(tableId);
    const QList<printing::PrinterQueuedJob> jobs = co_await reading;
    QStringList failed;
    QJsonArray seen;
    // Keeps each job's id and status as they were before printing, for the send entry.
    for (const auto &job : jobs)
        seen.append(QStringLiteral("%1:%2").arg(job.id, job.status.storageKey()));
    for (const auto &job : jobs) {
        // One unscheduled pending job ends the whole turn, even if failed jobs were already
        // collected; they wait for a later send. A pending job with a scheduled time does not
        // block.
        if (job.status == printing::PrinterQueuedJobStatus::pending && !job.scheduledAt)
            co_return;
        // A failed job of the caisse role is not retried here and does not hold back a production
        // ticket.
        if (job.status == printing::PrinterQueuedJobStatus::failed && job.role != printing::PrinterRole::caisse)
            failed.append(job.id);
    }
    if (!failed.isEmpty()) {
        for (const QString &id : failed) {
            auto retrying = m_device.queue->retryJob(id);
            const printing::PrinterConnectionTestResult result = co_await retrying;
            m_ledger.append({{QStringLiteral("a"), QStringLiteral("retry")},
                             {QStringLiteral("t"), tableId},
                             {QStringLiteral("job"), id},
                             {QStringLiteral("ok"), result.success}});
        }
        // After retries no new ticket is made in this turn, whether they succeeded or not. Lines
        // still pending are left to a later send.
        co_return;
    }
    const qint64 started = nowMillis();
    auto printing = m_device.printService->printAllPending(pending, std::nullopt, *found);
    const printing::RoomPrintBatchResult batch = co_await printing;
    QJsonArray confirmed;
    // Gathers the ids the print service reports as sent, which can be fewer than the lines handed
    // to it. The entry is written even when none were confirmed, and its two lists show the
    // difference.
    for (const auto &result : batch.results)
        for (const QString &id : result.sentLineIds)
            confirmed.append(id);
    m_ledger.append({{QStringLiteral("a"), QStringLiteral("send")},
                     {QStringLiteral("t"), tableId},
                     {QStringLiteral("lines"), idsOf(pending)},
                     {QStringLiteral("confirmed"), confirmed},
                     {QStringLiteral("jobs"), seen},
                     {QStringLiteral("started"), double(started)}});
}

// Tries only the first product line that is no longer pending, and stops there even if the
// cancellation is refused. The ledger takes the quantity the call returns, and zero leaves no
// entry.
QCoro::Task<void> Waiter::cancelSentLine(QString tableId)
{
    const auto found = session(tableId);
    if (!found)
        co_return;
    for (const auto &line : found->lines) {
        if (line.lineType != orders::RoomOrderLineType::product || line.sendStatus == orders::RoomLineSendStatus::pending)
            continue;
        orders::RoomOrderCatalogActions actions(m_device.controller);
        auto cancelling = actions.cancelSentLine(1, line, tableId);
        const qint64 cancelled = co_await cancelling;
        if (cancelled > 0)
            m_ledger.append({{QStringLiteral("a"), QStringLiteral("cancel")},
                             {QStringLiteral("t"), tableId},
                             {QStringLiteral("line"), line.id},
                             {QStringLiteral("name"), line.name},
                             {QStringLiteral("qty"), double(cancelled)}});
        co_return;
    }
}

// Returns true only if the session gained a payment. Nothing is tried for an unknown session or an
// amount of zero or less.
QCoro::Task<bool> Waiter::pay(QString tableId, QString method, double amount)
{
    const auto before = session(tableId);
    if (!before || amount <= 0.0)
        co_return false;
    orders::PaymentActions payments(m_device.controller);
    QElapsedTimer timer;
    timer.start();
    QString message;
    double received = amount;
    if (method == QLatin1String("account")) {
        auto charging = payments.recordCustomerAccountPayment(tableId, m_customerId, QStringLiteral("Compte rush"), {},
                                                              QString(), amount);
        message = co_await charging;
    } else {
        // Cash is handed over in multiples of 5: for 12.30 the waiter receives 15.00 and the
        // change is 2.70. With the other methods received equals the amount and the change is 0.
        if (method == QLatin1String("cash"))
            received = std::ceil(amount / 5.0) * 5.0;
        auto recording = payments.recordPayment(tableId, {}, method, method == QLatin1String("cash")
                                                                         ? QStringLiteral("Especes")
                                                                         : QStringLiteral("Carte"),
                                                amount, cents(received - amount),
                                                method == QLatin1String("cash") ? std::optional<double>(received)
                                                                                : std::nullopt,
                                                0.0);
        message = co_await recording;
    }
    const auto after = session(tableId);
    // The proof of a payment is the longer payment list, not the returned message, which is not
    // examined. The last entry is then taken as the new one, and its stored amount goes to the
    // ledger.
    if (!after || after->payments.size() <= before->payments.size())
        co_return false;
    const orders::RoomPaymentEntry &entry = after->payments.last();
    m_ledger.append({{QStringLiteral("a"), QStringLiteral("pay")},
                     {QStringLiteral("t"), tableId},
                     {QStringLiteral("method"), method},
                     {QStringLiteral("payment"), entry.id},
                     {QStringLiteral("amount"), entry.amount},
                     {QStringLiteral("change"), cents(received - amount)},
                     {QStringLiteral("ms"), double(timer.elapsed())}});
    co_return true;
}

// The order matters: lines are sent first, then a discount may be given, then the parts are paid,
// and only a fully paid session is closed. Each stage reads the session again, and leaving early
// keeps it in m_open, so a later step can pick up where this one stopped.
QCoro::Task<void> Waiter::settleAndClose(QString tableId)
{
    co_await send(tableId);
    auto found = session(tableId);
    // Lines can still be pending here, as when a ticket is being printed or failed ones were just
    // retried.
    if (!found || found->hasPendingLines())
        co_return;
    // A discount is given only before the first payment, so it never changes a total already
    // partly paid. The draw comes last and is made only for sessions that qualify.
    if (!found->hasDiscount() && found->payments.isEmpty() && m_random.bounded(3u) == 0) {
        orders::DiscountActions discounts(m_device.controller);
        // A tenth of the total, at most 5: 3.20 on 32.00, but 5.00 on 80.00.
        const double amount = cents(std::min(found->total() * 0.1, 5.0));
        auto discounting = discounts.applyDiscountAmount(tableId, QStringLiteral("Fidelite"), amount);
        co_await discounting;
        if (const auto discounted = session(tableId); discounted && discounted->hasDiscount())
            m_ledger.append({{QStringLiteral("a"), QStringLiteral("discount")},
                             {QStringLiteral("t"), tableId},
                             {QStringLiteral("amount"), discounted->effectiveDiscountAmount()}});
    }
    static const QStringList methods{QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("account")};
    // At most three payments. The first two take 30 to 70 percent of what is left and the third
    // takes the rest: 100.00 with two draws of 0.5 is paid as 50.00, 25.00 and 25.00. A part that
    // fails is not repeated, but the next one starts from the remaining total read again.
    for (int part = 0; part < 3; ++part) {
        found = session(tableId);
        // Half a cent of tolerance, because sums of doubles may not come down to exactly zero.
        if (!found || found->remainingTotal() <= 0.005)
            break;
        const double remaining = found->remainingTotal();
        const double amount = part == 2 ? remaining : cents(remaining * (0.3 + 0.4 * m_random.generateDouble()));
        // Rounding can bring a part down to 0, as with 30 percent of 0.01, and pay() would refuse
        // it; one cent is the least tried.
        co_await pay(tableId, methods.at(int(m_random.bounded(3u))), std::max(amount, 0.01));
    }
    found = session(tableId);
    if (!found || found->remainingTotal() > 0.005)
        co_return;
    orders::SessionLifecycleActions lifecycle(m_device.controller);
    QElapsedTimer timer;
    timer.start();
    auto closing = lifecycle.closeTable(tableId);
    co_await closing;
    // A session that is no longer listed counts as closed, just like one marked closed.
    if (const auto after = session(tableId); after && !after->isClosed)
        co_return;
    m_open.removeAll(tableId);
    // The payable total comes from the copy read before closing, since the session may have left
    // the controller's list by now.
    m_ledger.append({{QStringLiteral("a"), QStringLiteral("close")},
                     {QStringLiteral("t"), tableId},
                     {QStringLiteral("payable"), found->payableTotal()},
                     {QStringLiteral("ms"), double(timer.elapsed())}});
    // The receipt follows the close entry, so trouble in printing it cannot keep the close out of
    // the ledger. It is printed from the same copy.
    if (m_random.bounded(2u) == 0) {
        auto receipt = m_device.printService->printCashReceipt(*found);
        co_await receipt;
    }
}

// Only room sessions without a payment or discount are candidates, so takeaway orders and partly
// paid tables are left out. With fewer than two, nothing happens.
QCoro::Task<void> Waiter::merge()
{
    QStringList candidates;
    for (const QString &id : m_open)
        if (const auto found = session(id);
            found && found->sessionKind == orders::OrderSessionKind::room && found->payments.isEmpty()
            && !found->hasDiscount())
            candidates.append(id);
    if (candidates.size() < 2)
        co_return;
    // The candidates follow the order of m_open, so the session that was opened earlier is kept
    // and the other is merged into it.
    const QString destination = candidates.at(0);
    const QString source = candidates.at(1);
    orders::DuplicateTableActions duplicates(m_device.controller);
    auto merging = duplicates.mergeTables(destination, {source});
    // The lists follow the merge through the stream: its answer is what says it was written.
    if (!(co_await merging).contains(QStringLiteral("fusionnees")))
        co_return;
    // Later actions must no longer pick the source. The entry names it under "src", which resume()
    // reads to drop it as well.
    m_open.removeAll(source);
    m_ledger.append({{QStringLiteral("a"), QStringLiteral("merge")},
                     {QStringLiteral("t"), destination},
                     {QStringLiteral("src"), source}});
}

} // namespace rush
