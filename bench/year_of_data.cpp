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

// Writes `count` documents spread over the span, in batches; `make` gives the document of
// the n-th at its moment.
void writeSpread(docdb::DocumentStore &store, int count, const QDateTime &newest, int days,
                 const std::function<std::pair<QString, docdb::Map>(int n, const QDateTime &at)> &make)
{
    constexpr int kBatch = 1000;
    const qint64 spanSeconds = qint64(days) * 24 * 3600;
    for (int first = 0; first < count; first += kBatch) {
        docdb::WriteBatch batch;
        for (int n = first; n < std::min(count, first + kBatch); ++n) {
            const qint64 age = count > 1 ? spanSeconds * (count - 1 - n) / (count - 1) : 0;
            const auto [path, data] = make(n, newest.addSecs(-age));
            batch.set(path, data);
        }
        testsupport::runTask(store.commit(batch));
    }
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

YearOfData yearScaledTo(int printJobs)
{
    const YearOfData year;
    const auto scaled = [&](int count) { return std::max(1, int(qint64(count) * printJobs / year.printJobs)); };
    return YearOfData{printJobs, scaled(year.closedSessions), scaled(year.reservations), scaled(year.accountMovements),
                      std::max(1, int(qint64(year.days) * printJobs / year.printJobs))};
}

void writeYearOfData(docdb::DocumentStore &store, const QString &restaurantId, const QDateTime &now,
                     const YearOfData &year)
{
    const QDateTime newest = now.addSecs(-3600);
    printingtest::writeKeptJobs(store, restaurantId, printing::Instant::fromDateTime(now), year.printJobs, year.days, 1);

    const QString sessions = child(restaurantPath(restaurantId), QStringLiteral("room_orders"));
    writeSpread(store, year.closedSessions, newest, year.days, [&](int n, const QDateTime &at) {
        const orders::RoomTableState session = closedSession(n, at);
        docdb::Map data = session.toMap();
        data.insert(QStringLiteral("restaurantId"), restaurantId);
        return std::pair{child(sessions, session.id), data};
    });

    // Booked up to a month ahead of the day they are for.
    const QString reservations = child(restaurantPath(restaurantId), QStringLiteral("reservations"));
    writeSpread(store, year.reservations, newest.addDays(14), year.days, [&](int n, const QDateTime &at) {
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
    writeSpread(store, year.accountMovements, newest, year.days, [&](int n, const QDateTime &at) {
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
