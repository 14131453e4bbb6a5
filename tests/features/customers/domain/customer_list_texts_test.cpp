/*
 * Checks the customer list's filtering and search, and the French texts and balance tones shown
 * for a customer. The first test runs filterCustomerAccounts over one fixed list and compares
 * display names, so both the selection and its order are pinned. The second feeds balances around
 * zero and hand-built accounts straight to the text functions.
 */
#include "features/customers/domain/customer_list_texts.h"

#include <gtest/gtest.h>

using namespace customers;

namespace {

orders::CustomerAccount account(const QString &name, bool active, const QString &phone = {})
{
    orders::CustomerAccount customer;
    customer.displayName = name;
    customer.active = active;
    customer.phone = phone;
    return customer;
}

QStringList names(const QList<orders::CustomerAccount> &accounts)
{
    QStringList out;
    for (const auto &customer : accounts)
        out << customer.displayName;
    return out;
}

} // namespace

TEST(CustomerListTextsTest, VisibilityAndSearchKeepTheStreamsOrder)
{
    auto company = account("Alpha", true);
    company.companyName = QStringLiteral("Traiteur Lumiere");
    const QList<orders::CustomerAccount> accounts{company, account("Bernard", true, "0611"),
                                                  account("Zoe Ancienne", false)};
    EXPECT_EQ(names(filterCustomerAccounts(accounts, CustomerVisibility::active, "")), QStringList({"Alpha", "Bernard"}));
    // The display name is "Alpha", so this hit comes from the company name, and the search is
    // trimmed and matched whatever its case.
    EXPECT_EQ(names(filterCustomerAccounts(accounts, CustomerVisibility::all, " LUMIERE ")), QStringList({"Alpha"}));
    // A search matching only an inactive customer.
    EXPECT_TRUE(filterCustomerAccounts(accounts, CustomerVisibility::active, "ancienne").isEmpty());
    EXPECT_EQ(names(filterCustomerAccounts(accounts, CustomerVisibility::inactive, "ancienne")), QStringList({"Zoe Ancienne"}));
    EXPECT_EQ(names(filterCustomerAccounts(accounts, CustomerVisibility::all, "0611")), QStringList({"Bernard"}));
    EXPECT_EQ(emptyCustomerListText(CustomerVisibility::active), "Aucun client actif.");
    EXPECT_EQ(emptyCustomerListText(CustomerVisibility::inactive), "Aucun client desactive.");
    EXPECT_EQ(emptyCustomerListText(CustomerVisibility::all), "Aucun client pour le moment.");
}

TEST(CustomerListTextsTest, BalancesChipsAndHighlights)
{
    struct Case {
        double balance;
        bool counted;
        QString chip;
        CustomerBalanceTone tone;
    };
    // Balances within a small tolerance of zero count as none, whichever their sign: 0.00005 has
    // no tone, while 12.5 is owed and -3 is a credit shown without its minus sign.
    const Case cases[] = {{0.00005, false, "Credit 0.00 EUR", CustomerBalanceTone::none},
                          {-0.00005, false, "Credit 0.00 EUR", CustomerBalanceTone::none},
                          {12.5, true, "Du 12.50 EUR", CustomerBalanceTone::owed},
                          {-3, true, "Credit 3.00 EUR", CustomerBalanceTone::credit}};
    for (const auto &c : cases) {
        EXPECT_EQ(hasCustomerBalance(c.balance), c.counted) << c.balance;
        if (c.counted) {
            EXPECT_EQ(customerBalanceChipText(c.balance), c.chip);
        }
        EXPECT_EQ(customerBalanceTone(c.balance), c.tone) << c.balance;
    }
    // The phone is trimmed and the blank e-mail leaves no empty part between separators.
    // "Desactive" appears for an inactive customer; an active one gets no status word.
    auto business = account("Alpha", false, " 0611 ");
    business.type = orders::CustomerAccountType::business;
    business.email = QStringLiteral("  ");
    EXPECT_EQ(customerCardSubtitle(business), "Professionnel - Desactive - 0611");
    EXPECT_EQ(customerCardSubtitle(account("B", true)), "Particulier");
}
