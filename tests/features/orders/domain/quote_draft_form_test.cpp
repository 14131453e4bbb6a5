/*
 * Checks how the quote form gets from an order, typed text and a picked customer to a draft.
 * forOrder prefills the form using the time it is given, applyCustomer links a customer, later
 * edits change the form's fields, and draft() produces the cleaned result. The customer picker's
 * filter is checked apart from the form.
 */
#include "features/orders/domain/quote_draft_form.h"

#include "tests/features/orders/support/quote_samples.h"

#include <gtest/gtest.h>

using namespace orders;

TEST(QuoteDraftFormTest, DepositTexts)
{
    // Both comma and dot work as decimal mark and outer spaces are ignored. Unreadable or empty
    // text gives 0, while a negative amount passes through unchanged.
    const std::pair<const char *, double> cases[] = {{"150,5", 150.5}, {" 42.25 ", 42.25}, {"abc", 0}, {"", 0}, {"-50", -50}};
    for (const auto &[text, expected] : cases)
        EXPECT_DOUBLE_EQ(QuoteDraftForm::depositFrom(QString::fromUtf8(text)), expected) << text;
}

TEST(QuoteDraftFormTest, PrefilledFromTheOrderAndLinkedCustomersSurviveEdits)
{
    orders::RoomTableState order = customerstest::quotableOrder();
    order.tableNote = QStringLiteral("   ");
    const QDateTime now(QDate(2025, 1, 31), QTime(10, 30));
    QuoteDraftForm form = QuoteDraftForm::forOrder(order, now);
    EXPECT_TRUE(form.eventLabel.isEmpty());
    // Validity runs 30 days from the given time: 31 January 2025 leads to 2 March.
    EXPECT_EQ(form.validUntil, now.addDays(30));
    EXPECT_EQ(form.draft().customer.name, "");
    order.tableNote = QStringLiteral(" Mariage ");
    // A blank note gives no event label, but a real one is copied with its spaces.
    EXPECT_EQ(QuoteDraftForm::forOrder(order, now).eventLabel, " Mariage ");

    form.applyCustomer({.id = QStringLiteral("k1"), .displayName = QStringLiteral("Durand"), .phone = QStringLiteral("0600")});
    // Retyping the name changes only the text: the link to k1 and the phone stay, and draft()
    // trims the name.
    form.customerName = QStringLiteral("  Durand et fils ");
    form.eventDate.reset();
    const orders::QuoteDraft draft = form.draft();
    EXPECT_EQ(draft.customer.customerId, "k1");
    EXPECT_EQ(draft.customer.name, "Durand et fils");
    EXPECT_EQ(draft.customer.phone, "0600");
    EXPECT_FALSE(draft.eventDate.has_value());
    EXPECT_EQ(draft.conditions, "Devis valable 30 jours. Prix TTC.");
}

TEST(QuoteDraftFormTest, ThePickerFiltersOnNameContactsAndCompanyInAnyCase)
{
    const QList<orders::CustomerAccount> customers{
        {.id = QStringLiteral("a"), .displayName = QStringLiteral("Martin")},
        {.id = QStringLiteral("b"), .displayName = QStringLiteral("X"), .companyName = QStringLiteral("Traiteur Bleu")},
        {.id = QStringLiteral("c"), .displayName = QStringLiteral("Y"), .email = QStringLiteral("bleu@exemple.fr")}};
    EXPECT_EQ(filterQuoteCustomers(customers, QStringLiteral("  ")).size(), 3);
    // The search text is trimmed and its case ignored. b matches by company and c by email, and
    // they keep the order of the input list.
    const auto found = filterQuoteCustomers(customers, QStringLiteral("  BLEU "));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].id, "b");
    EXPECT_EQ(found[1].id, "c");
}
