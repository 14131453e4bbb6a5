/*
 * Checks order numbering from the pure functions up to reservations against a document store. The
 * first tests derive namespaces, read a stored positive integer and resolve the number a counter
 * starts from. The fixture tests then write raw counter and lease documents, reserve through the
 * device's lease service and read the raw documents back. A stored nextValue is the number the
 * next reservation will give, so seeds must be written before the first reservation, and the
 * stored value afterwards is one above the last number given.
 */
#include "features/orders/data/support/orders_fixture.h"

#include "features/orders/data/numbering/order_counter.h"
#include "features/orders/data/numbering/order_number_namespaces.h"
#include "features/orders/domain/stored_type_error.h"
#include "support/run_task.h"

#include <gmock/gmock.h>

using namespace numbering;
using testsupport::runTask;

namespace {

const QString kNextValue = QStringLiteral("nextValue");
// The two midi namespaces carry a service suffix after the date. kDayTakeaway is the same takeaway
// day without that suffix, and is the older namespace a new takeaway service continues from.
const QString kMidiTakeaway = QStringLiteral("orders::daily::takeaway::2026-03-14-midi");
const QString kMidiDineIn = QStringLiteral("orders::daily::dine_in::2026-03-14-midi");
const QString kDayTakeaway = QStringLiteral("orders::daily::takeaway::2026-03-14");

// Builds counters and leases alike. Without mode or legacyLeaseMigrated, a counter made this way
// counts as not yet migrated, so its lease still matters.
docdb::Map next(const docdb::Value &value)
{
    return {{kNextValue, value}};
}

class NumberingTest : public orderstest::OrdersFixture {
protected:
    orderstest::Device m_device = makeDevice();

    // Uses EXPECT because the fatal ASSERT macros need a function returning void. The fallback
    // reservation lets the test go on to report a mismatch instead of reading an empty optional.
    CloudOrderNumberReservation reserve(const QString &daily)
    {
        const auto reservation = runTask(m_device.leases->acquireLiveOrderNumbers(daily));
        EXPECT_TRUE(reservation.has_value());
        return reservation.value_or(CloudOrderNumberReservation{});
    }
};

} // namespace

TEST(OrderNamespaceTest, DailyAndLegacyDayNamespaces)
{
    using Kind = orders::OrderSessionKind;
    // The spaces around the service scope are dropped, and a room session is numbered under
    // dine_in.
    EXPECT_EQ(orderDailyNumberNamespace(QStringLiteral(" 2026-03-14-midi "), Kind::takeaway), kMidiTakeaway);
    EXPECT_EQ(orderDailyNumberNamespace(QStringLiteral("2026-03-14-midi"), Kind::room), kMidiDineIn);

    // A legacy day exists just for a takeaway namespace with a well-formed service suffix. The
    // bare day has nothing older to continue, and the suffix "a:b" is not accepted as a service.
    const struct {
        QString ns;
        std::optional<QString> legacy;
    } cases[] = {
        {kMidiTakeaway, kDayTakeaway},
        {QStringLiteral(" orders::daily::takeaway::2026-03-14-soir "), kDayTakeaway},
        {kDayTakeaway, std::nullopt},
        {kMidiDineIn, std::nullopt},
        {QStringLiteral("orders::daily::takeaway::2026-03-14-a:b"), std::nullopt},
        {QStringLiteral("orders::continuous"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(legacyTakeawayDayNamespaceForServiceScope(c.ns), c.legacy) << c.ns.toStdString();
}

TEST(OrderCounterTest, PositiveIntegerRule)
{
    // Fractions are cut, not rounded: 3.7 reads as 3, while 0.9 leaves no positive integer and
    // reads as no value. Zero, negatives, null, NaN and a missing key also give no value.
    const struct {
        docdb::Map map;
        std::optional<qint64> expected;
    } cases[] = {
        {next(3.7), 3}, {next(5), 5}, {next(0), std::nullopt}, {next(-2), std::nullopt},
        {next(0.9), std::nullopt}, {next(nullptr), std::nullopt}, {{}, std::nullopt},
        {next(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readPositiveInt(c.map, kNextValue), c.expected);
    // Text is an error even when it spells a number, so a damaged counter is not mistaken for an
    // absent one and restarted.
    EXPECT_THROW(readPositiveInt(next(QStringLiteral("7")), kNextValue), orders::StoredTypeError);
}

// Each expected value lists the starting number, the legacy namespace bridged from, and the number
// carried over that bridge. With counter 5 and lease 9, an unmigrated counter starts at 9 but a
// migrated one stays at 5. A takeaway service with no values of its own takes 11 from day values 7
// and 11; once its own counter says 2, the day is ignored and no bridge is reported.
TEST(OrderCounterTest, SeedResolution)
{
    const std::optional<qint64> none;
    const std::optional<QString> noBridge;
    const struct {
        const char *name;
        bool migrated;
        std::optional<qint64> legacyCounter, legacyLease, counter, lease;
        QString ns;
        CloudOrderCounterSeedResolution expected;
    } cases[] = {
        {"fresh", false, none, none, none, none, kMidiDineIn, {1, noBridge, none}},
        {"counter below lease, unmigrated", false, none, none, 5, 9, kMidiDineIn, {9, noBridge, none}},
        {"counter below lease, migrated", true, none, none, 5, 9, kMidiDineIn, {5, noBridge, none}},
        {"lease only", false, none, none, none, 4, kMidiDineIn, {4, noBridge, none}},
        {"legacy day values", false, 7, 11, none, none, kMidiTakeaway, {11, kDayTakeaway, 11}},
        {"legacy counter only", false, 7, none, none, none, kMidiTakeaway, {7, kDayTakeaway, 7}},
        {"bridge without values", false, none, none, none, none, kMidiTakeaway, {1, kDayTakeaway, none}},
        {"legacy ignored once used", false, 7, 11, 2, none, kMidiTakeaway, {2, noBridge, none}},
        {"dine-in has no bridge", false, none, none, none, none, kMidiDineIn, {1, noBridge, none}},
    };
    for (const auto &c : cases) {
        // The legacy pair comes before the namespace's own pair. All four arguments have the same
        // type, so swapping them would still compile.
        EXPECT_EQ(resolveCloudOrderCounterSeed(c.migrated, c.legacyCounter, c.legacyLease, c.counter, c.lease, c.ns),
                  c.expected)
            << c.name;
    }
}

// A reservation holds two numbers: the first runs across all namespaces, the second belongs to its
// own namespace. Dine-in, takeaway, dine-in therefore gives 1, 2, 3 for the first and 1, 1, 2 for
// the second. The calls depend on each other, so their order matters.
TEST_F(NumberingTest, FreshRestaurantStartsBothSequencesAtOne)
{
    EXPECT_EQ(reserve(kMidiDineIn), (CloudOrderNumberReservation{1, 1}));
    EXPECT_EQ(reserve(kMidiTakeaway), (CloudOrderNumberReservation{2, 1}));
    EXPECT_EQ(reserve(kMidiDineIn), (CloudOrderNumberReservation{3, 2}));

    const docdb::Map counter = readRaw(counterPath(kMidiDineIn)).data;
    EXPECT_EQ(counter.value(QStringLiteral("namespace")), docdb::Value(kMidiDineIn));
    EXPECT_EQ(counter.value(kNextValue), docdb::Value(3));
    EXPECT_EQ(counter.value(QStringLiteral("mode")), docdb::Value(QStringLiteral("order_counter_v2")));
    EXPECT_EQ(counter.value(QStringLiteral("legacyLeaseMigrated")), docdb::Value(true));
    // The key must be present and null. Checking the value alone could not tell that from a
    // missing key.
    EXPECT_TRUE(counter.contains(QStringLiteral("legacyLeaseBaseline")));
    EXPECT_TRUE(counter.value(QStringLiteral("legacyLeaseBaseline")).isNull());
    EXPECT_TRUE(counter.value(QStringLiteral("updatedAt")).isTimestamp());
    EXPECT_FALSE(counter.contains(QStringLiteral("legacyNamespaceBridge")));
}

// Each case reserves twice from seeded documents. An unmigrated counter at 5 with a lease at 9
// gives 9 and 10 and stores 11. The lease value is recorded as baseline even when a migrated
// counter ignores it: 5 and 6 are given, yet the baseline is 9. A counter at zero counts as having
// no value, so the lease at 6 decides.
TEST_F(NumberingTest, MigrationsFromLegacyCountersAndLeases)
{
    const struct {
        const char *name;
        QString ns;
        docdb::Map counter, lease, legacyCounter, legacyLease;
        qint64 first, second;
        docdb::Value baseline, bridge, bridgeBaseline; // null: key absent (bridge) or null (baseline)
    } cases[] = {
        {"counter without mode continues its lease", kMidiDineIn, next(5), next(9), {}, {}, 9, 10, 9, {}, {}},
        {"migrated counter ignores its lease", kMidiDineIn,
         docdb::Map{{kNextValue, 5}, {QStringLiteral("mode"), QStringLiteral("order_counter_v2")}}, next(9), {}, {}, 5,
         6, 9, {}, {}},
        {"migration flag alone counts", kMidiDineIn,
         docdb::Map{{kNextValue, 5}, {QStringLiteral("legacyLeaseMigrated"), true}}, next(9), {}, {}, 5, 6, 9, {}, {}},
        {"lease only", kMidiDineIn, {}, next(4), {}, {}, 4, 5, 4, {}, {}},
        {"counter at zero restarts from the lease", kMidiDineIn, next(0), next(6), {}, {}, 6, 7, 6, {}, {}},
        {"new takeaway service continues its day", kMidiTakeaway, {}, {}, next(7), next(11), 11, 12, {}, kDayTakeaway,
         11},
        {"new takeaway service without day values", kMidiTakeaway, {}, {}, {}, {}, 1, 2, {}, kDayTakeaway, {}},
        {"dine-in never continues the takeaway day", kMidiDineIn, {}, {}, next(7), next(11), 1, 2, {}, {}, {}},
        {"fractional value truncates", kMidiDineIn, next(3.7), {}, {}, {}, 3, 4, {}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        orderstest::Device device = makeDevice();
        // The index comes from the element's address, so c must stay a reference into the array. A
        // restaurant per case keeps cases that reuse a namespace from seeing each other's
        // documents.
        const QString restaurant = QStringLiteral("case_") + QString::number(&c - cases);
        device.leases = std::make_shared<LeaseService>(device.documents, restaurant);
        // An empty map means the document must not exist, which differs from an existing document
        // without fields.
        const auto seed = [&](const QString &path, const docdb::Map &data) {
            if (!data.isEmpty())
                writeRaw(path, data);
        };
        seed(orderCounterPath(restaurant, c.ns), c.counter);
        seed(orderLeasePath(restaurant, c.ns), c.lease);
        seed(orderCounterPath(restaurant, kDayTakeaway), c.legacyCounter);
        seed(orderLeasePath(restaurant, kDayTakeaway), c.legacyLease);

        // The first number shows which seed was chosen. The second shows that the stored counter
        // is continued and the seed is not applied again.
        const auto first = runTask(device.leases->acquireLiveOrderNumbers(c.ns));
        const auto second = runTask(device.leases->acquireLiveOrderNumbers(c.ns));
        // Guards the dereferences below. A failure here ends the whole test, so later cases do not
        // run.
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->dailyNumber, c.first);
        EXPECT_EQ(second->dailyNumber, c.second);

        const docdb::Map stored = readRaw(orderCounterPath(restaurant, c.ns)).data;
        EXPECT_EQ(stored.value(kNextValue), docdb::Value(c.second + 1));
        EXPECT_EQ(stored.value(QStringLiteral("legacyLeaseBaseline")), c.baseline);
        EXPECT_EQ(stored.value(QStringLiteral("legacyNamespaceBridge")), c.bridge);
        EXPECT_EQ(stored.value(QStringLiteral("legacyNamespaceBridgeBaseline")), c.bridgeBaseline);
        // Legacy documents are read, never written.
        EXPECT_EQ(readRaw(orderLeasePath(restaurant, c.ns)).data, c.lease);
        EXPECT_EQ(readRaw(orderCounterPath(restaurant, kDayTakeaway)).data, c.legacyCounter);
    }
}

TEST_F(NumberingTest, UnreadableCounterFailsAndTransientFailuresGiveNothing)
{
    writeRaw(counterPath(kMidiDineIn), next(QStringLiteral("cinq")));
    EXPECT_THROW(runTask(m_device.leases->acquireLiveOrderNumbers(kMidiDineIn)), orders::StoredTypeError);
    // The continuous counter was not created either, so a failed reservation does not use up a
    // number in one sequence alone.
    EXPECT_FALSE(readRaw(counterPath(QStringLiteral("orders::continuous"))).exists);

    // A blank namespace and an unavailable store both give an empty result instead of an
    // exception, unlike the unreadable counter above.
    EXPECT_EQ(runTask(m_device.leases->acquireLiveOrderNumbers(QStringLiteral("  "))), std::nullopt);
    m_device.documents->setTransactionFault(testsupport::FaultyDocumentStore::Fault::unavailable, QStringLiteral("sync_counters"));
    EXPECT_EQ(runTask(m_device.leases->acquireLiveOrderNumbers(kMidiTakeaway)), std::nullopt);

    // Aborted and failed-precondition count as transient alongside the outage codes. A refused
    // permission or an invalid argument does not.
    const struct {
        QString code;
        bool transient;
    } codes[] = {{docdb::codes::unavailable, true},      {docdb::codes::deadlineExceeded, true},
                 {docdb::codes::failedPrecondition, true}, {docdb::codes::aborted, true},
                 {docdb::codes::permissionDenied, false},  {docdb::codes::invalidArgument, false}};
    for (const auto &c : codes)
        EXPECT_EQ(LeaseService::isTransientFailure(docdb::CloudError::store(c.code, QString())), c.transient)
            << c.code.toStdString();
}
