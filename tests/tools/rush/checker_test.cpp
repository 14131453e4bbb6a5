// The checker's excuse of a repeated ticket after a device kill.
#include "tools/rush/checker.h"

#include <gtest/gtest.h>

namespace {

TEST(RushChecker, AKillAroundAPrintExcusesOneMoreCopy)
{
    struct Case {
        const char *name;
        QList<qint64> copies;
        QList<qint64> kills;
        int excused;
    };
    // The cases sit on both sides of the window's ends. For a copy at 100000, a kill at 99000 is
    // exactly on the early limit and 98500 is before it; 102500 is within the 3000 ms after the
    // copy and 103500 is past them.
    const QList<Case> cases{
        {"killed as the printer still read the ticket", {100000}, {99998}, 1},
        {"killed a second before the last byte", {100000}, {99000}, 1},
        {"killed well before the print", {100000}, {98500}, 0},
        {"killed while recording the print", {100000}, {102500}, 1},
        {"killed after the record's moment", {100000}, {103500}, 0},
        {"two kills, each near a copy", {100000, 160000}, {100500, 159900}, 2},
        {"no kill", {100000}, {}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rush::killsRightAfter(c.copies, c.kills), c.excused) << c.name;
}

} // namespace
