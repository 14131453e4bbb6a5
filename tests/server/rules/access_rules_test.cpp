/*
 * Checks the access rules against one list of cases joined from three sources. The parameterised
 * test gives each case its own RulesWorld and compares the answer of evaluate with the expected
 * one. The coverage test takes the same list, finds for each case the first table row that matches
 * its path, and demands that each row be met by at least one allowed and one refused case. A new
 * row in the table therefore needs two new cases.
 */
#include "rule_cases.h"

#include "server/rules/access_rule_table.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

using rulestest::RuleCase;
using rulestest::RulesWorld;

QList<RuleCase> allCases()
{
    return rulestest::accessCases() + rulestest::membershipCases() + rulestest::restaurantDataCases();
}

class AccessRulesTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AccessRulesTable, AnswersAsReviewed)
{
    RulesWorld world;
    const RuleCase &c = GetParam();
    EXPECT_EQ(c.evaluate(world), c.allowed) << c.name << " on " << c.path.toStdString();
}

// The case name becomes the gtest suffix, so it must be unique across the three joined lists and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AccessRulesTable, ::testing::ValuesIn(allCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The row of the table a case exercises: a query's collection or a document's path.
int rowOf(const RuleCase &c)
{
    const auto &table = server::rules::accessRuleTable();
    const QStringList segments = c.path.split(QLatin1Char('/'));
    for (int row = 0; row < table.size(); ++row) {
        const bool isQuery = c.op == RuleCase::Op::Query || c.op == RuleCase::Op::Aggregate;
        // A query or aggregate case stores a collection path, one segment shorter than a document
        // path, so the pattern is cut to its collection first. A Listed case keeps a document path
        // and takes the full pattern.
        const auto pattern = isQuery ? table[row].pattern.collection() : table[row].pattern;
        if (pattern.match(segments))
            return row;
    }
    // A path that no row matches, as a refused case on an unknown collection may have, gets -1. It
    // lands in a set but counts for no row, since the check starts at 0.
    return -1;
}

TEST(AccessRulesTableCoverage, EveryRowIsBothAllowedAndRefusedSomewhere)
{
    QSet<int> allowedRows;
    QSet<int> refusedRows;
    for (const RuleCase &c : allCases())
        (c.allowed ? allowedRows : refusedRows).insert(rowOf(c));
    for (int row = 0; row < server::rules::accessRuleTable().size(); ++row) {
        EXPECT_TRUE(allowedRows.contains(row)) << "row " << row << " is never allowed";
        EXPECT_TRUE(refusedRows.contains(row)) << "row " << row << " is never refused";
    }
}

} // namespace
