/*
 * Checks the rules applied to typed credentials: how an email is normalized, which emails are
 * valid, and how long a password must be.
 */
#include "platform/auth/credential_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(CredentialRulesTest, NormalizesThenValidatesEmails)
{
    const struct {
        const char *typed;
        const char *normalized;
        bool valid;
    } cases[] = {
        {"  Chef@Bistro.FR ", "chef@bistro.fr", true},
        {"a.b+c@sub.domain.io", "a.b+c@sub.domain.io", true},
        {"chef.bistro.fr", "chef.bistro.fr", false},
        {"chef@bistro", "chef@bistro", false},
        {"@bistro.fr", "@bistro.fr", false},
        {"chef@@bistro.fr", "chef@@bistro.fr", false},
        {"chef@bistro..fr", "chef@bistro..fr", false},
        {"chef@bistro.fr.", "chef@bistro.fr.", false},
        {"le chef@bistro.fr", "le chef@bistro.fr", false},
        {"   ", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString normalized = auth::normalizeEmail(QString::fromUtf8(c.typed));
        EXPECT_EQ(normalized, QString::fromUtf8(c.normalized));
        EXPECT_EQ(auth::isValidEmail(normalized), c.valid);
    }
}

TEST(CredentialRulesTest, PasswordNeedsSixCharacters)
{
    // Both sides of the limit: five characters fail, six pass.
    EXPECT_FALSE(auth::isStrongEnoughPassword(QStringLiteral("12345")));
    EXPECT_TRUE(auth::isStrongEnoughPassword(QStringLiteral("123456")));
    EXPECT_FALSE(auth::isStrongEnoughPassword(QString()));
}

} // namespace
