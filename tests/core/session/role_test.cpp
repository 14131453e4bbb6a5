/*
 * Checks core::normalizeRole over a table of stored texts, each run as a test of its own. Letter
 * case and outer white space do not count, owner becomes admin, and a text that is not recognised,
 * the empty one included, becomes staff.
 */
#include "core/session/role.h"

#include <gtest/gtest.h>

namespace {

struct RoleCase {
    const char *stored;
    const char *expected;
};

// GoogleTest finds this through the argument's namespace and prints the pair when a case fails,
// instead of raw bytes.
void PrintTo(const RoleCase &c, std::ostream *os)
{
    *os << '"' << c.stored << "\" -> " << c.expected;
}

class NormalizeRoleTest : public ::testing::TestWithParam<RoleCase> {};

TEST_P(NormalizeRoleTest, GivesOneOfTheThreeRoles)
{
    EXPECT_EQ(core::normalizeRole(QString::fromUtf8(GetParam().stored)), QString::fromUtf8(GetParam().expected));
}

// "administrator" gives staff: the whole word has to match, not just its beginning.
INSTANTIATE_TEST_SUITE_P(Roles, NormalizeRoleTest,
                         ::testing::Values(RoleCase{"admin", "admin"}, RoleCase{"owner", "admin"},
                                           RoleCase{"  OwNeR ", "admin"}, RoleCase{"ADMIN", "admin"},
                                           RoleCase{"manager", "manager"}, RoleCase{" Manager\t", "manager"},
                                           RoleCase{"staff", "staff"}, RoleCase{"", "staff"},
                                           RoleCase{"cashier", "staff"}, RoleCase{"administrator", "staff"}));

} // namespace
