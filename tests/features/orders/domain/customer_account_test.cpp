#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"

#include <gtest/gtest.h>

using namespace orders;

TEST(CustomerName, FirstNonEmptyOfPersonCompanyContact)
{
    struct Case { CustomerNameParts parts; const char *expected; };
    const Case cases[] = {
        {{.civility = "Mme", .lastName = "Durand"}, "Mme Durand"},
        {{.civility = " M. ", .firstName = " Paul ", .lastName = "Martin"}, "M. Martin Paul"},
        {{.companyName = " ACME ", .contactName = "Jo"}, "ACME"},
        {{.companyName = "  ", .contactName = " Jo "}, "Jo"},
        {{}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(customerDisplayName(c.parts), c.expected);
}

TEST(CustomerAccountStoredForm, WritesTrimmedWithoutId)
{
    CustomerAccount account;
    account.id = "c1";
    account.type = CustomerAccountType::business;
    account.displayName = " ACME ";
    account.companyName = "ACME";
    account.country = "   ";
    account.email = " a@b.fr ";
    account.createdAt = QDateTime(QDate(2025, 3, 14), QTime(10, 0));
    const auto map = account.toMap();
    EXPECT_EQ(map.size(), 17);
    EXPECT_FALSE(map.contains("id"));
    EXPECT_EQ(map.value("type"), docdb::Value("business"));
    EXPECT_EQ(map.value("displayName"), docdb::Value("ACME"));
    EXPECT_EQ(map.value("country"), docdb::Value("France"));
    EXPECT_EQ(map.value("email"), docdb::Value("a@b.fr"));
    EXPECT_EQ(map.value("createdAt"), docdb::Value("2025-03-14T10:00:00.000"));
    EXPECT_EQ(map.value("updatedAt"), docdb::Value());
    account.country = " Belgique ";
    EXPECT_EQ(account.toMap().value("country"), docdb::Value("Belgique"));

    CustomerAccount expected = account;
    expected.displayName = "ACME";
    expected.email = "a@b.fr";
    expected.country = "Belgique";
    EXPECT_EQ(CustomerAccount::fromMap("c1", account.toMap()), expected);
}

TEST(CustomerAccountStoredForm, ReadsOddValuesWithoutFailing)
{
    struct TypeCase { docdb::Value stored; CustomerAccountType type; };
    const TypeCase types[] = {
        {" Company ", CustomerAccountType::business}, {"professional", CustomerAccountType::business},
        {"personal", CustomerAccountType::individual}, {docdb::Value(), CustomerAccountType::individual},
    };
    for (const auto &c : types)
        EXPECT_EQ(CustomerAccount::fromMap("c", {{"type", c.stored}}).type, c.type) << c.stored.toText().toStdString();

    struct ActiveCase { docdb::Value stored; bool active; };
    const ActiveCase actives[] = {{docdb::Value(), true}, {"false", true}, {false, false}, {0, true}, {true, true}};
    for (const auto &c : actives)
        EXPECT_EQ(CustomerAccount::fromMap("c", {{"active", c.stored}}).active, c.active) << c.stored.toText().toStdString();

    const auto a = CustomerAccount::fromMap("c", {{"country", "  "}, {"phone", 612}, {"displayName", " X "},
                                                  {"createdAt", "hier"}, {"updatedAt", docdb::Timestamp{0}}});
    EXPECT_EQ(a.country, "France");
    EXPECT_EQ(a.phone, "612");
    EXPECT_EQ(a.displayName, " X ");
    EXPECT_FALSE(a.createdAt.has_value());
    EXPECT_EQ(a.updatedAt, QDateTime::fromMSecsSinceEpoch(0));
    EXPECT_EQ(CustomerAccount::fromMap("c", {{"country", " Suisse "}}).country, " Suisse ");
    EXPECT_FALSE(CustomerAccount::fromMap("c", {}).updatedAt.has_value());
}

TEST(CustomerAccountCopy, ReplacesNameAndUpdateTimeOnly)
{
    CustomerAccount account;
    account.displayName = "A";
    account.notes = "n";
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4));
    const auto copy = account.copyWith({.displayName = "B", .updatedAt = now});
    EXPECT_EQ(copy.displayName, "B");
    EXPECT_EQ(copy.updatedAt, now);
    EXPECT_EQ(copy.notes, "n");
    EXPECT_EQ(account.copyWith({}), account);
}

TEST(CustomerMovements, RoundTripAndBalance)
{
    CustomerAccountMovement debit{.id = "m1", .customerId = " c1 ", .type = CustomerAccountMovementType::debit,
                                  .amount = 42.5, .label = " Ticket ", .ticketId = "table_1",
                                  .ticketLabel = "Table 3", .paymentMethodKey = "account",
                                  .paymentMethodLabel = "Sur le compte - Durand", .note = "",
                                  .createdAt = QDateTime(QDate(2025, 3, 14), QTime(12, 0)), .correctedAt = std::nullopt,
                                  .correctionReason = "", .correctionCount = 0};
    const auto map = debit.toMap();
    EXPECT_FALSE(map.contains("id"));
    EXPECT_EQ(map.value("type"), docdb::Value("debit"));
    EXPECT_EQ(map.value("correctedAt"), docdb::Value());
    const auto read = CustomerAccountMovement::fromMap("m1", map);
    EXPECT_EQ(read.customerId, "c1");
    EXPECT_EQ(read.label, "Ticket");
    EXPECT_EQ(read.createdAt, debit.createdAt);
    EXPECT_EQ(read.amount, 42.5);

    const auto credit = CustomerAccountMovement::fromMap("m2", {{"type", "credit"}, {"amount", 30}});
    const auto odd = CustomerAccountMovement::fromMap("m3", {{"type", "Credit"}, {"amount", 1.5}});
    EXPECT_EQ(odd.type, CustomerAccountMovementType::debit);
    EXPECT_DOUBLE_EQ(customerAccountBalance({debit, credit, odd}), 14.0);
    EXPECT_DOUBLE_EQ(customerAccountBalance({}), 0.0);
}
