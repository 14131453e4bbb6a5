#include "year_of_data.h"

#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"
#include "features/orders/domain/room_table_state.h"
#include "features/reservations/domain/reservation.h"
#include "platform/docdb/document_path.h"
#include "platform/docdb/write.h"
#include "support/run_task.h"
#include "tests/features/printing/jobs_support/kept_jobs.h"

#include <algorithm>
#include <functional>

namespace benchsupport {

namespace {

using docdb::paths::child;

QString restaurantPath(const QString &restaurantId)
{
    return child(QStringLiteral("restaurants"), restaurantId);
}

// Writes `count` documents over `days` days, in batches. Day k (0 the newest) holds
// floor((k+1)c/d) - floor(kc/d) of them, so the newest day of a short span holds as many as
// the newest day of a year at the same rate: a longer span only adds older days. `make` gives
// the n-th document (n rising with time) from its day and its place in that day, in (0, 1].
void writeByDay(docdb::DocumentStore &store, int count, int days,
                const std::function<std::pair<QString, docdb::Map>(int n, int day, double partOfDay)> &make)
{
    constexpr int kBatch = 1000;
    const auto before = [&](int day) { return int(qint64(day) * count / days); };
    docdb::WriteBatch batch;
    int inBatch = 0;
    int n = 0;
    for (int day = days - 1; day >= 0; --day) {
        const int ofDay = before(day + 1) - before(day);
        for (int i = 0; i < ofDay; ++i, ++n) {
            const auto [path, data] = make(n, day, double(i + 1) / ofDay);
            batch.set(path, data);
            if (++inBatch == kBatch) {
                testsupport::runTask(store.commit(batch));
                batch = docdb::WriteBatch();
                inBatch = 0;
            }
        }
    }
    if (inBatch > 0)
        testsupport::runTask(store.commit(batch));
}

// The moment of a document of the 24 hours that end `day` days before `newest`.
QDateTime inDayBefore(const QDateTime &newest, int day, double partOfDay)
{
    return newest.addSecs(-qint64(day) * 24 * 3600 - qint64((1.0 - partOfDay) * 24 * 3600));
}

orders::RoomTableState closedSession(int n, const QDateTime &at)
{
    orders::RoomTableState session;
    session.id = QStringLiteral("closed-%1").arg(n, 6, 10, QLatin1Char('0'));
    session.label = QStringLiteral("Table %1").arg(n % 30 + 1);
    session.displayNumber = session.dailyNumber = n % 200 + 1;
    session.continuousNumber = n + 1;
    session.covers = 2 + n % 4;
    session.isClosed = true;
    session.isPaid = true;
    session.openedAt = at.addSecs(-5400);
    session.updatedAt = session.closedAt = session.paidAt = at;
    for (int i = 0; i < 6; ++i) {
        orders::RoomOrderLine line;
        line.id = QStringLiteral("%1-line-%2").arg(session.id).arg(i);
        line.itemId = QStringLiteral("plat_%1").arg((n + i) % 40);
        line.name = QStringLiteral("Plat du jour %1").arg((n + i) % 40);
        line.categoryName = QStringLiteral("Plats");
        line.quantity = 1 + i % 2;
        line.unitPrice = 12.5 + i;
        line.printerRoles = {QStringLiteral("cuisine")};
        session.lines.append(line);
    }
    return session;
}

} // namespace

QDate lastBookedDay(const QDateTime &now)
{
    return now.date().addDays(14);
}

YearOfData yearScaledTo(int printJobs)
{
    const YearOfData year;
    const int days = std::max(1, int(qint64(year.days) * printJobs / year.printJobs));
    // As many as the year's newest `days` days hold (see writeByDay).
    const auto scaled = [&](int count) { return int(qint64(days) * count / year.days); };
    return YearOfData{printJobs, scaled(year.closedSessions), scaled(year.reservations), scaled(year.accountMovements),
                      days};
}

void writeYearOfData(docdb::DocumentStore &store, const QString &restaurantId, const QDateTime &now,
                     const YearOfData &year)
{
    const QDateTime newest = now.addSecs(-3600);
    printingtest::writeKeptJobs(store, restaurantId, printing::Instant::fromDateTime(now), year.printJobs, year.days, 1);

    const QString sessions = child(restaurantPath(restaurantId), QStringLiteral("room_orders"));
    writeByDay(store, year.closedSessions, year.days, [&](int n, int day, double partOfDay) {
        const orders::RoomTableState session = closedSession(n, inDayBefore(newest, day, partOfDay));
        docdb::Map data = session.toMap();
        data.insert(QStringLiteral("restaurantId"), restaurantId);
        return std::pair{child(sessions, session.id), data};
    });

    // By calendar day, lunch to late evening, the newest day two weeks ahead (lastBookedDay);
    // booked up to a month ahead of the day they are for.
    const QString reservations = child(restaurantPath(restaurantId), QStringLiteral("reservations"));
    const QDate lastBooked = lastBookedDay(now);
    writeByDay(store, year.reservations, year.days, [&](int n, int day, double partOfDay) {
        const QDateTime at = QDateTime(lastBooked.addDays(-day), QTime(12, 0)).addSecs(qint64(partOfDay * 10 * 3600));
        reservations::Reservation reservation;
        reservation.customerName = QStringLiteral("Client %1").arg(n % 900);
        reservation.phone = QStringLiteral("06 12 34 %1 %2").arg(n % 90 + 10).arg(n % 80 + 10);
        reservation.guests = 2 + n % 6;
        reservation.reservedAt = at;
        reservation.notes = n % 5 == 0 ? QStringLiteral("Anniversaire") : QString();
        reservation.createdAt = at.addDays(-(n % 30));
        docdb::Map data = reservation.toFirestore();
        data.insert(QStringLiteral("restaurantId"), restaurantId);
        return std::pair{child(reservations, QStringLiteral("resa-%1").arg(n, 6, 10, QLatin1Char('0'))), data};
    });

    const QString customers = child(restaurantPath(restaurantId), QStringLiteral("customers"));
    // Written as the program writes an account, so that its screens show it as they would.
    orders::CustomerAccount customer;
    customer.firstName = QStringLiteral("Claire");
    customer.lastName = QStringLiteral("Fidele");
    customer.displayName = QStringLiteral("Claire Fidele");
    customer.createdAt = customer.updatedAt = newest.addDays(-year.days);
    docdb::Map customerData = customer.toMap();
    customerData.insert(QStringLiteral("restaurantId"), restaurantId);
    testsupport::runTask(store.set(child(customers, kYearCustomerId), customerData));
    const QString movements = child(child(customers, kYearCustomerId), QStringLiteral("movements"));
    writeByDay(store, year.accountMovements, year.days, [&](int n, int day, double partOfDay) {
        const QDateTime at = inDayBefore(newest, day, partOfDay);
        orders::CustomerAccountMovement movement;
        movement.customerId = kYearCustomerId;
        movement.type = n % 4 == 0 ? orders::CustomerAccountMovementType::credit : orders::CustomerAccountMovementType::debit;
        movement.amount = 20 + n % 60;
        movement.label = n % 4 == 0 ? QStringLiteral("Encaissement compte client") : QStringLiteral("Ticket");
        movement.ticketId = QStringLiteral("closed-%1").arg(n);
        movement.createdAt = at;
        return std::pair{child(movements, QStringLiteral("mvt-%1").arg(n, 6, 10, QLatin1Char('0'))), movement.toMap()};
    });
}

} // namespace benchsupport
