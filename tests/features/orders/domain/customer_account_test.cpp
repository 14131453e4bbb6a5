/*
 * Pins how customer accounts and their movements are written to stored maps and read back. Writing
 * trims text and fills in a default country, while reading keeps the spaces of stored text and
 * replaces many missing or odd values with defaults. The numeric fields of a movement are
 * stricter: text there throws. Other tests cover the display name, the balance and the document id
 * of a payment debit.
 */
#include "features/orders/domain/customer_account.h"
#include "features/orders/domain/customer_account_movement.h"
#include "features/orders/domain/stored_type_error.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace orders;

TEST(CustomerName, FirstNonEmptyOfPersonCompanyContact)
{
    struct Case { CustomerNameParts parts; const char *expected; };
    // A person's name is civility, last name, first name, each trimmed and joined by one space: "
    // M. ", " Paul " and "Martin" give "M. Martin Paul". With no person the company is used, and a
    // company made of spaces counts as empty and yields to the contact.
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
    // The id is not among the 17 entries, which is why fromMap takes it as a separate argument.
    EXPECT_EQ(map.size(), 17);
    EXPECT_FALSE(map.contains("id"));
    EXPECT_EQ(map.value("type"), docdb::Value("business"));
    EXPECT_EQ(map.value("displayName"), docdb::Value("ACME"));
    // A country made of spaces is stored as the default, whereas " Belgique " further down is only
    // trimmed.
    EXPECT_EQ(map.value("country"), docdb::Value("France"));
    EXPECT_EQ(map.value("email"), docdb::Value("a@b.fr"));
    EXPECT_EQ(map.value("createdAt"), docdb::Value("2025-03-14T10:00:00.000"));
    EXPECT_EQ(map.value("updatedAt"), docdb::Value());
    account.country = " Belgique ";
    EXPECT_EQ(account.toMap().value("country"), docdb::Value("Belgique"));

    // The round trip does not give back the account as it was: toMap trimmed three of its fields,
    // so the expected copy carries the trimmed text.
    CustomerAccount expected = account;
    expected.displayName = "ACME";
    expected.email = "a@b.fr";
    expected.country = "Belgique";
    EXPECT_EQ(CustomerAccount::fromMap("c1", account.toMap()), expected);
}

TEST(CustomerAccountStoredForm, ReadsOddValuesWithoutFailing)
{
    struct TypeCase { docdb::Value stored; CustomerAccountType type; };
    // Both "company" and "professional" mean business, while "personal" and null read as
    // individual. Case and outer spaces do not matter.
    const TypeCase types[] = {
        {" Company ", CustomerAccountType::business}, {"professional", CustomerAccountType::business},
        {"personal", CustomerAccountType::individual}, {docdb::Value(), CustomerAccountType::individual},
    };
    for (const auto &c : types)
        EXPECT_EQ(CustomerAccount::fromMap("c", {{"type", c.stored}}).type, c.type) << c.stored.toText().toStdString();

    struct ActiveCase { docdb::Value stored; bool active; };
    // Of these values only the boolean false switches an account off. The text "false" and the
    // number 0 leave it active, as null does.
    const ActiveCase actives[] = {{docdb::Value(), true}, {"false", true}, {false, false}, {0, true}, {true, true}};
    for (const auto &c : actives)
        EXPECT_EQ(CustomerAccount::fromMap("c", {{"active", c.stored}}).active, c.active) << c.stored.toText().toStdString();

    // A blank country becomes "France", the number 612 becomes text, and "hier", which does not
    // parse as a date, leaves createdAt unset. Timestamp 0 is a real date, the epoch, and must not
    // be taken for a missing one.
    const auto a = CustomerAccount::fromMap("c", {{"country", "  "}, {"phone", 612}, {"displayName", " X "},
                                                  {"createdAt", "hier"}, {"updatedAt", docdb::Timestamp{0}}});
    EXPECT_EQ(a.country, "France");
    EXPECT_EQ(a.phone, "612");
    EXPECT_EQ(a.displayName, " X ");
    EXPECT_FALSE(a.createdAt.has_value());
    EXPECT_EQ(a.updatedAt, QDateTime::fromMSecsSinceEpoch(0));
    // A country that is not blank keeps its spaces on reading; they go only when the account is
    // written.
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
    // Fields left out of the argument keep their value, so an empty argument gives an equal copy.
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
    // The id is absent here too, and a correctedAt that is not set still has its key, holding
    // null.
    EXPECT_EQ(map.keys(), (QStringList{"amount", "correctedAt", "correctionCount", "correctionReason", "createdAt",
                                       "customerId", "label", "note", "paymentMethodKey", "paymentMethodLabel",
                                       "ticketId", "ticketLabel", "type"}));
    EXPECT_EQ(map.value("type"), docdb::Value("debit"));
    EXPECT_EQ(map.value("correctedAt"), docdb::Value());
    const auto read = CustomerAccountMovement::fromMap("m1", map);
    EXPECT_EQ(read.customerId, "c1");
    EXPECT_EQ(read.label, "Ticket");
    EXPECT_EQ(read.createdAt, debit.createdAt);
    EXPECT_EQ(read.amount, 42.5);

    const auto credit = CustomerAccountMovement::fromMap("m2", {{"type", "credit"}, {"amount", 50}});
    const auto debit30 = CustomerAccountMovement::fromMap("m3", {{"type", "debit"}, {"amount", 30}});
    // Debits add and credits subtract, whatever their order in the list: 30 - 50 = -20.
    EXPECT_DOUBLE_EQ(customerAccountBalance({debit30, credit}), -20.0);
    EXPECT_DOUBLE_EQ(customerAccountBalance({}), 0.0);
}

TEST(CustomerMovements, ReadsStoredValuesLeniently)
{
    struct TypeCase { docdb::Value stored; CustomerAccountMovementType type; };
    // "credit" is matched as a whole word, ignoring case and outer spaces. "credits", null and the
    // number 7 all fall back to debit.
    const TypeCase types[] = {
        {"CREDIT", CustomerAccountMovementType::credit}, {" credit ", CustomerAccountMovementType::credit},
        {"credits", CustomerAccountMovementType::debit}, {docdb::Value(), CustomerAccountMovementType::debit},
        {7, CustomerAccountMovementType::debit},
    };
    for (const auto &c : types)
        EXPECT_EQ(CustomerAccountMovement::fromMap("m", {{"type", c.stored}}).type, c.type) << c.stored.toText().toStdString();

    struct AmountCase { docdb::Value stored; double amount; };
    // The sign is dropped on reading, so -12.5 becomes 12.5 and the direction of a movement rests
    // on its type alone.
    const AmountCase amounts[] = {{-12.5, 12.5}, {docdb::Value(), 0.0}, {-0.0, 0.0}, {qint64(3), 3.0}};
    for (const auto &c : amounts) {
        const double amount = CustomerAccountMovement::fromMap("m", {{"amount", c.stored}}).amount;
        EXPECT_EQ(amount, c.amount);
        // -0.0 equals 0.0 in the comparison above, so only the sign bit shows whether the minus
        // was removed.
        EXPECT_FALSE(std::signbit(amount));
    }
    EXPECT_THROW(CustomerAccountMovement::fromMap("m", {{"amount", "12"}}), StoredTypeError);
    EXPECT_THROW(CustomerAccountMovement::fromMap("m", {{"correctionCount", "2"}}), StoredTypeError);

    // The double 2.0 is accepted as a count, unlike the text "2" refused just before, and a
    // ticketId stored as a number is read as text.
    const auto m = CustomerAccountMovement::fromMap(
        "m", {{"label", " Encaissement "}, {"ticketId", 42}, {"createdAt", "2025-03-14T12:30:00"},
              {"correctedAt", "pas une date"}, {"correctionCount", 2.0}});
    EXPECT_EQ(m.label, " Encaissement ");
    EXPECT_EQ(m.ticketId, "42");
    EXPECT_EQ(m.createdAt, QDateTime(QDate(2025, 3, 14), QTime(12, 30)));
    EXPECT_FALSE(m.correctedAt.has_value());
    EXPECT_EQ(m.correctionCount, 2);
    EXPECT_EQ(m.customerId, "");
}

TEST(CustomerAccountLabels, StoredValuesAndFrenchLabels)
{
    EXPECT_EQ(CustomerAccountTypeLabel::label(CustomerAccountType::individual), "Particulier");
    EXPECT_EQ(CustomerAccountTypeLabel::label(CustomerAccountType::business), "Professionnel");
    EXPECT_EQ(CustomerAccountTypeLabel::fromStorageValue(std::nullopt), CustomerAccountType::individual);
    EXPECT_EQ(CustomerAccountTypeLabel::fromStorageValue(QString(" COMPANY")), CustomerAccountType::business);
    EXPECT_EQ(CustomerAccountMovementTypeLabel::label(CustomerAccountMovementType::debit), "Debit");
    EXPECT_EQ(CustomerAccountMovementTypeLabel::label(CustomerAccountMovementType::credit), "Credit");
}

TEST(CustomerPaymentDebitDocId, SafeIdOrNothing)
{
    struct Case { QString session; QString payment; std::optional<QString> id; };
    // Each part is trimmed, then the slash, space, dot and "é" each become one underscore, while
    // "-" stays. "table_é" gives "table__", the separator adds a third underscore, and "p.1" ends
    // it as "p_1". A blank part gives no id at all, not a shortened one.
    const Case cases[] = {
        {"table_1b2c", "p/1 a", QString("ticket_table_1b2c_p_1_a")},
        {" table_x ", " p-1_Z ", QString("ticket_table_x_p-1_Z")},
        {"table_é", "p.1", QString("ticket_table___p_1")},
        {"table_x", "   ", std::nullopt},
        {"", "p1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(customerPaymentDebitDocId(c.session, c.payment), c.id) << c.session.toStdString();
}
