/*
 * Stores a restaurant's customer accounts with their credits and debits, and answers lists, totals
 * and live views of them. Each account is a document under the restaurant, and its movements lie
 * in a collection below that document. Adding or correcting a credit first checks that the account
 * exists and is active; a correction then rewrites the movement in a transaction and keeps the
 * earlier amounts as history. Totals are not stored by this code: they are summed from the
 * movements on request, and the live totals are summed again when a listener reports a recent
 * creation or correction.
 */
#include "customer_accounts_repository.h"

#include "features/orders/domain/money.h"
#include "features/orders/domain/stored_fields.h"

#include "core/format/iso_date_time.h"
#include "core/session/document_watch.h"
#include "platform/docdb/document_path.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orders {


namespace {

const QString kCustomerNotFound = QStringLiteral("Compte client introuvable.");

QList<CustomerAccount> customersOf(const docdb::QuerySnapshot &snapshot, bool activeOnly)
{
    QList<CustomerAccount> customers;
    for (const auto &doc : snapshot.docs) {
        auto customer = CustomerAccount::fromMap(doc.id(), doc.data);
        // The flag is tested on the parsed account and not in the query, so a document without the
        // field is judged by the value fromMap gives it.
        if (!activeOnly || customer.active)
            customers.append(std::move(customer));
    }
    return CustomerAccountsRepository::sortCustomers(std::move(customers));
}

QList<CustomerAccountMovement> movementsOf(const docdb::QuerySnapshot &snapshot)
{
    QList<CustomerAccountMovement> movements;
    for (const auto &doc : snapshot.docs)
        movements.append(CustomerAccountMovement::fromMap(doc.id(), doc.data));
    // A movement without a creation date counts as dated at the start of 1970, which puts it after
    // those with later dates. The stable sort keeps the store's order among equal dates.
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    std::stable_sort(movements.begin(), movements.end(), [&epoch](const auto &a, const auto &b) {
        return a.createdAt.value_or(epoch) > b.createdAt.value_or(epoch);
    });
    return movements;
}

QString twoDecimals(double amount)
{
    // QString::number ignores the user's locale, so 12.5 always gives "12.50" with a point.
    return QString::number(amount, 'f', 2);
}

// Adds a line to the note and keeps what was there. With the note "Acompte", a change from 50 to
// 45 and the reason "Erreur", the result is "Acompte", then a new line ending in "50.00 EUR vers
// 45.00 EUR - Erreur". A blank note gives the correction line alone, without a leading line break.
QString noteWithCorrection(const QString &storedNote, const QDateTime &at, double from, double to,
                           const QString &reason)
{
    // All four values go into a single arg call, which replaces the markers in one pass, so a
    // reason that itself contains "%1" is kept as typed.
    const QString line = QStringLiteral("Correction %1 : %2 EUR vers %3 EUR - %4")
                             .arg(at.toString(QStringLiteral("dd/MM/yyyy HH:mm")), twoDecimals(from), twoDecimals(to),
                                  reason);
    const QString note = storedNote.trimmed();
    return note.isEmpty() ? line : note + QLatin1Char('\n') + line;
}

} // namespace

CustomerAccountsRepository::CustomerAccountsRepository(std::shared_ptr<docdb::DocumentStore> store,
                                                       QString restaurantId, std::shared_ptr<const core::Clock> clock)
    : m_store(std::move(store)), m_restaurantId(std::move(restaurantId)), m_clock(std::move(clock))
{
}

QString CustomerAccountsRepository::customersPath() const
{
    using docdb::paths::child;
    return child(child(QStringLiteral("restaurants"), m_restaurantId), QStringLiteral("customers"));
}

QString CustomerAccountsRepository::customerPath(const QString &customerId) const
{
    return docdb::paths::child(customersPath(), customerId);
}

QString CustomerAccountsRepository::movementsPath(const QString &customerId) const
{
    return docdb::paths::child(customerPath(customerId), QStringLiteral("movements"));
}

// Tries the name composed from the civil and company fields, then the stored display name, then a
// fixed label. An account with no name fields and a display name of spaces only therefore becomes
// "Client sans nom".
QString CustomerAccountsRepository::resolveDisplayName(const CustomerAccount &account)
{
    QString name = orders::customerDisplayName({.civility = account.civility,
                                                .companyName = account.companyName,
                                                .contactName = account.contactName,
                                                .firstName = account.firstName,
                                                .lastName = account.lastName});
    if (name.isEmpty())
        name = account.displayName.trimmed();
    return name.isEmpty() ? QStringLiteral("Client sans nom") : name;
}

// Active accounts come first, then names without regard to case. The comparison goes by character
// code and not by language rules, so "Élodie" sorts after "Zoé".
QList<CustomerAccount> CustomerAccountsRepository::sortCustomers(QList<CustomerAccount> customers)
{
    std::stable_sort(customers.begin(), customers.end(), [](const auto &a, const auto &b) {
        if (a.active != b.active)
            return a.active;
        return a.displayName.toLower() < b.displayName.toLower();
    });
    return customers;
}

// The id, active flag and both dates given by the caller are overwritten, so a filled-in account
// can be passed to make a new one. The account returned is the one written, with its new id.
QCoro::Task<CustomerAccount> CustomerAccountsRepository::createCustomer(CustomerAccount account)
{
    auto store = m_store;
    const QDateTime now = m_clock->now();
    account.id = docdb::paths::autoId();
    account.displayName = resolveDisplayName(account);
    account.active = true;
    account.createdAt = now;
    account.updatedAt = now;
    auto writing = store->set(customerPath(account.id), account.toMap());
    co_await writing;
    co_return account;
}

QCoro::Task<void> CustomerAccountsRepository::updateCustomer(CustomerAccount account)
{
    auto store = m_store;
    // A blank id names no customer document, so the call ends without writing.
    if (account.id.trimmed().isEmpty())
        co_return;
    const QString path = customerPath(account.id.trimmed());
    account = account.copyWith({.displayName = resolveDisplayName(account), .updatedAt = m_clock->now()});
    // The two fields are taken out so that the merge leaves their stored values alone. Otherwise a
    // form opened before a customer was deactivated would make that customer active again on
    // saving, and could replace the creation date.
    docdb::Map data = account.toMap();
    data.remove(QStringLiteral("active"));
    data.remove(QStringLiteral("createdAt"));
    auto writing = store->merge(path, data);
    co_await writing;
}

QCoro::Task<void> CustomerAccountsRepository::deactivateCustomer(QString customerId)
{
    return mergeActive(std::move(customerId), false);
}

QCoro::Task<void> CustomerAccountsRepository::reactivateCustomer(QString customerId)
{
    return mergeActive(std::move(customerId), true);
}

// Merges just the flag and the change date, so a concurrent edit of the customer's other fields is
// not overwritten. A blank id writes nothing.
QCoro::Task<void> CustomerAccountsRepository::mergeActive(QString customerId, bool active)
{
    auto store = m_store;
    if (customerId.trimmed().isEmpty())
        co_return;
    const QString path = customerPath(customerId.trimmed());
    const docdb::Map data{{QStringLiteral("active"), active},
                          {QStringLiteral("updatedAt"), core::toLocalIsoText(m_clock->now())}};
    auto writing = store->merge(path, data);
    co_await writing;
}

QCoro::Task<QList<CustomerAccount>> CustomerAccountsRepository::readCustomers()
{
    auto store = m_store;
    auto reading = store->getQuery(docdb::Query{customersPath()});
    const auto snapshot = co_await reading;
    co_return customersOf(snapshot, true);
}

state::Stream<QList<CustomerAccount>> CustomerAccountsRepository::watchCustomerQuery(bool activeOnly) const
{
    // Before a restaurant is known (a screen opened while signing in) there is nobody to list.
    if (m_restaurantId.isEmpty())
        return state::Stream<QList<CustomerAccount>>::value({});
    return core::watchQuery(m_store, docdb::Query{customersPath()},
                            [activeOnly](const docdb::QuerySnapshot &snapshot) { return customersOf(snapshot, activeOnly); });
}

state::Stream<QList<CustomerAccount>> CustomerAccountsRepository::watchAllCustomers() const
{
    return watchCustomerQuery(false);
}

state::Stream<QList<CustomerAccount>> CustomerAccountsRepository::watchCustomers() const
{
    return watchCustomerQuery(true);
}

// Without a limit the whole collection is watched and movementsOf puts it in order. With a limit
// the store has to sort newest first before it cuts; sorting afterwards could not bring back newer
// movements already left out.
state::Stream<QList<CustomerAccountMovement>> CustomerAccountsRepository::watchMovements(
    const QString &customerId, std::optional<int> limit) const
{
    docdb::Query query{movementsPath(customerId)};
    if (limit)
        query = query.orderedBy(QStringLiteral("createdAt"), true).limitedTo(*limit);
    return core::watchQuery(m_store, query, movementsOf);
}

QCoro::Task<QList<CustomerAccountMovement>> CustomerAccountsRepository::readNewestDebits(QString customerId,
                                                                                       int limit) const
{
    auto store = m_store;
    const docdb::Query query = docdb::Query{movementsPath(customerId)}
                                   .where(QStringLiteral("type"), docdb::FilterOp::Equal, QStringLiteral("debit"))
                                   .orderedBy(QStringLiteral("createdAt"), true)
                                   .limitedTo(limit);
    // The server is named as the source so that the answer does not come from a local copy, which
    // could lack debits recorded on another device.
    auto reading = store->getQuery(query, docdb::Source::Server);
    const auto snapshot = co_await reading;
    co_return movementsOf(snapshot);
}

QCoro::Task<orders::CustomerAccountTotals> CustomerAccountsRepository::readTotals(QString customerId) const
{
    return totalsOf(m_store, movementsPath(customerId));
}

// Takes the store and the path as arguments instead of reading members, so the stream of
// watchTotals can run it without holding on to the repository.
QCoro::Task<orders::CustomerAccountTotals> CustomerAccountsRepository::totalsOf(std::shared_ptr<docdb::DocumentStore> store,
                                                                                QString movementsPath)
{
    const QString amount = QStringLiteral("amount");
    const QString credits = QStringLiteral("credits");
    const QString tickets = QStringLiteral("tickets");
    // A movement is a debit unless its type says credit; a ticket debit names its ticket.
    const QList<docdb::AggregateSum> sums{
        {amount, amount},
        {credits, amount, {{QStringLiteral("type"), docdb::FilterOp::Equal, QStringLiteral("credit")}}},
        {tickets, amount,
         {{QStringLiteral("type"), docdb::FilterOp::Equal, QStringLiteral("debit")},
          {QStringLiteral("ticketId"), docdb::FilterOp::Greater, QString()}}}};
    auto reading = store->aggregateSums(docdb::Query{movementsPath}, sums);
    const docdb::AggregateAnswer all = co_await reading;
    orders::CustomerAccountTotals totals;
    totals.movementCount = all.count;
    totals.creditTotal = all.sum(credits);
    // Debits are found by subtraction. With a credit of 30, a ticket debit of 50 and another debit
    // of 20, the sums are 100 in all, 30 of credits and 50 of tickets, which gives debits of 70
    // and 20 of them without a ticket.
    totals.debitTotal = all.sum(amount) - totals.creditTotal;
    // Subtracting sums of decimal amounts can leave a tiny negative residue where zero is meant,
    // so the result is held at zero or above.
    totals.ticketlessDebitTotal = std::max(totals.debitTotal - all.sum(tickets), 0.0);
    co_return totals;
}

namespace {

// Reads the totals again after a change, one read at a time: changes heard during a read
// make one more read after it, so the last answer is never older than the last change.
struct TotalsFollower {
    TotalsFollower(std::function<QCoro::Task<orders::CustomerAccountTotals>()> read,
                   state::StreamSink<orders::CustomerAccountTotals> sink)
        : read(std::move(read)), sink(std::move(sink))
    {
    }
    std::function<QCoro::Task<orders::CustomerAccountTotals>()> read;
    state::StreamSink<orders::CustomerAccountTotals> sink;
    // True while a followTotals loop runs; a further call then only sets `again` and leaves the
    // reading to that loop.
    bool reading = false;
    bool again = false;
    // Set when the stream's registration is removed. From then on nothing may reach the sink, even
    // from a read already under way.
    bool closed = false;
};

// The flags are plain bools without a lock, so calls must come from one thread. If a change starts
// a read and two more arrive during it, both set `again`; the first answer is dropped and one
// second read serves both. The follower is taken by value so that it lives as long as the loop.
QCoro::Task<void> followTotals(std::shared_ptr<TotalsFollower> follower)
{
    if (follower->reading) {
        follower->again = true;
        co_return;
    }
    follower->reading = true;
    do {
        // Cleared before the read and not after it, so a change heard while waiting is still seen
        // by the loop condition.
        follower->again = false;
        try {
            auto reading = follower->read();
            const orders::CustomerAccountTotals totals = co_await reading;
            if (!follower->closed && !follower->again)
                follower->sink.add(totals);
        } catch (...) {
            // Catching everything lets the loop reach its end and reset `reading`. If an exception
            // escaped, the flag would stay true and no later change would read the totals again.
            if (!follower->closed)
                follower->sink.addError(std::current_exception());
        }
    } while (follower->again && !follower->closed);
    follower->reading = false;
}

} // namespace

state::Stream<orders::CustomerAccountTotals> CustomerAccountsRepository::watchTotals(const QString &customerId) const
{
    auto store = m_store;
    auto clock = m_clock;
    const QString path = movementsPath(customerId);
    return state::Stream<orders::CustomerAccountTotals>(
        [store, clock, path](state::StreamSink<orders::CustomerAccountTotals> sink) {
            auto follower = std::make_shared<TotalsFollower>([store, path] { return totalsOf(store, path); }, sink);
            // Dates are stored as local ISO texts, which sort as the dates do.
            const QString since = core::toLocalIsoText(clock->now().addDays(-1));
            // The first read waits for both listeners' first answers: one read at the start, not
            // one per listener, and every change heard after it reads again.
            auto awaited = std::make_shared<int>(2);
            // Each call makes a callback with its own `first` flag, while both share the `awaited`
            // count. The flag sits behind a shared pointer so that copies of one callback see the
            // same value.
            const auto changed = [follower, awaited] {
                return [follower, awaited, first = std::make_shared<bool>(true)](const docdb::QuerySnapshot &) {
                    // The count starts at 2: the first listener's first answer lowers it to 1 and
                    // returns, the other's lowers it to 0 and starts the read. A later answer of
                    // either listener skips the count, because `first` is already false, and reads
                    // at once.
                    if (std::exchange(*first, false) && --*awaited > 0)
                        return;
                    // The returned task is dropped on purpose: a QCoro task runs on without its
                    // handle, and followTotals reports its errors through the sink.
                    followTotals(follower);
                };
            };
            const auto failed = [follower](const docdb::CloudError &error) {
                if (!follower->closed)
                    follower->sink.addError(error);
            };
            // Only movements created since one day before the stream began are listened to, so
            // opening the totals does not load the account's whole history. These documents merely
            // signal a change; the amounts come from the sums.
            auto created = std::make_shared<docdb::ListenerRegistration>(store->listenQuery(
                docdb::Query{path}.where(QStringLiteral("createdAt"), docdb::FilterOp::GreaterOrEqual, since), {},
                changed(), failed));
            // A correction of an older movement falls outside the creation window, but it writes a
            // fresh correctedAt, which this second listener hears.
            auto corrected = std::make_shared<docdb::ListenerRegistration>(store->listenQuery(
                docdb::Query{path}.where(QStringLiteral("correctedAt"), docdb::FilterOp::GreaterOrEqual, since), {},
                changed(), failed));
            return docdb::ListenerRegistration([follower, created, corrected] {
                // Set before the listeners are removed, so a read that finishes later finds the
                // flag and adds nothing to the sink.
                follower->closed = true;
                created->remove();
                corrected->remove();
            });
        });
}

// Returns normally only for an existing, active customer and throws CustomerAccountError
// otherwise. A blank id is refused before any read, and a document without fields counts as
// missing.
QCoro::Task<void> CustomerAccountsRepository::ensureActiveCustomer(QString customerId)
{
    auto store = m_store;
    const QString id = customerId.trimmed();
    if (id.isEmpty())
        throw CustomerAccountError(kCustomerNotFound);
    auto reading = store->getDocument(customerPath(id));
    const auto snapshot = co_await reading;
    if (!snapshot.exists || snapshot.data.isEmpty())
        throw CustomerAccountError(kCustomerNotFound);
    if (!CustomerAccount::fromMap(id, snapshot.data).active)
        throw CustomerAccountError(QStringLiteral("Ce client est desactive."));
}

QCoro::Task<QString> CustomerAccountsRepository::addCredit(QString customerId, double amount,
                                                          QString paymentMethodKey, QString paymentMethodLabel,
                                                          QString note)
{
    auto store = m_store;
    CustomerAccountMovement credit{.customerId = customerId,
                                   .type = CustomerAccountMovementType::credit,
                                   .amount = amount,
                                   .label = QStringLiteral("Encaissement compte client"),
                                   .paymentMethodKey = paymentMethodKey,
                                   .paymentMethodLabel = paymentMethodLabel,
                                   .note = note,
                                   .createdAt = m_clock->now()};
    // The check throws for an unknown or deactivated customer, so in those cases no credit is
    // written.
    auto checking = ensureActiveCustomer(customerId);
    co_await checking;
    // The id is made here and not by the write, so it can be returned to the caller once the
    // movement is stored.
    const QString id = docdb::paths::autoId();
    auto writing = store->set(docdb::paths::child(movementsPath(customerId.trimmed()), id), credit.toMap());
    co_await writing;
    co_return id;
}

QCoro::Task<void> CustomerAccountsRepository::addCreditAmountCorrection(CustomerAccountMovement movement,
                                                                       double amount, QString reason)
{
    auto store = m_store;
    auto checking = ensureActiveCustomer(movement.customerId);
    co_await checking;
    const QString trimmedReason = reason.trimmed();
    if (trimmedReason.isEmpty())
        throw CustomerAccountError(QStringLiteral("Motif de correction obligatoire."));
    // NaN is turned into 0 first, because every comparison with it is false and the tolerance
    // tests below could not recognise it.
    const double corrected = std::isnan(amount) ? 0.0 : orders::sanitizedAmount(amount);
    if (std::abs(movement.amount - corrected) <= orders::kMoneyTolerance)
        co_return;
    // Taken once outside the transaction, so the note, the history entry and correctedAt share one
    // time even if the body is run more than once.
    const QDateTime at = m_clock->now();
    const QString path = docdb::paths::child(movementsPath(movement.customerId.trimmed()), movement.id);

    // Capturing by reference works because this coroutine stays suspended at the co_await below,
    // with its locals alive, until the transaction ends.
    auto transaction = store->runTransaction([&](docdb::Transaction &tx) -> QCoro::Task<void> {
        const auto snapshot = co_await tx.get(path);
        if (!snapshot.exists || snapshot.data.isEmpty())
            throw CustomerAccountError(QStringLiteral("Reglement introuvable."));
        const auto stored = CustomerAccountMovement::fromMap(snapshot.id(), snapshot.data);
        if (stored.type != CustomerAccountMovementType::credit)
            throw CustomerAccountError(QStringLiteral("Seuls les reglements peuvent etre corriges."));
        // Tested again on the stored amount. If a correction from 50 to 45 is sent twice, the
        // second run finds 45 and ends without another history entry or a higher count.
        if (std::abs(stored.amount - corrected) <= orders::kMoneyTolerance)
            co_return;
        // The history is written back as a whole array, so the earlier entries are copied first; a
        // list holding only the new entry would replace them.
        docdb::Array history;
        for (const auto &entry : orders::stored::mapEntries(snapshot.data, QStringLiteral("correctionHistory")))
            history.append(entry);
        const QString atText = core::toLocalIsoText(at);
        // The old amount comes from the stored movement and not from the caller's copy, so the
        // history stays a continuous chain when another device has corrected the amount in
        // between.
        history.append(docdb::Map{{QStringLiteral("fromAmount"), stored.amount},
                                  {QStringLiteral("toAmount"), corrected},
                                  {QStringLiteral("reason"), trimmedReason},
                                  {QStringLiteral("correctedAt"), atText}});
        // The amount and its trace go into one merge, which leaves the movement's other fields as
        // they are. correctedAt must be written with them: it is the field by which watchTotals
        // hears of a corrected movement more than a day old.
        tx.merge(path, docdb::Map{
                           {QStringLiteral("amount"), corrected},
                           {QStringLiteral("note"),
                            noteWithCorrection(stored.note, at, stored.amount, corrected, trimmedReason)},
                           {QStringLiteral("correctedAt"), atText},
                           {QStringLiteral("correctionReason"), trimmedReason},
                           {QStringLiteral("correctionCount"), stored.correctionCount + 1},
                           {QStringLiteral("correctionHistory"), history},
                       });
    });
    co_await transaction;
}

} // namespace orders
