/*
 * Checks the one-line preview of a ticket through a table of cases, each turned into a session by
 * article. Quantities of the same article are added up, and articles keep the order in which they
 * were first met.
 */
#include "features/workspace/presentation/ticket_views.h"

#include <gtest/gtest.h>

using orders::RoomOrderLine;
using orders::RoomTableState;

namespace {

RoomOrderLine article(const QString &name, int quantity, const QString &id)
{
    RoomOrderLine line;
    // Each line gets its own id, while itemId follows the name, so repeated articles match by
    // article and not by line.
    line.id = id;
    line.itemId = name.toLower();
    line.categoryId = QStringLiteral("boissons");
    line.categoryName = QStringLiteral("Boissons");
    line.categoryPrefix = QStringLiteral("BOI");
    line.name = name;
    line.quantity = quantity;
    line.unitPrice = 4.5;
    return line;
}

struct PreviewCase {
    const char *name;
    QList<std::pair<QString, int>> lines;
    QString expected;
};

TEST(TicketLinesPreview, GroupsTheSameArticleAddedInSeveralRounds)
{
    const QString beer = QStringLiteral("Biere pression");
    const QString coffee = QStringLiteral("Cafe");
    // Beers add up to 2 + 1 + 3 = 6. In the second case the fourth line still counts, giving 1 + 2
    // = 3, so reading cannot stop at three articles.
    const PreviewCase cases[] = {
        {"rounds of beers and coffees",
         {{beer, 2}, {beer, 1}, {coffee, 1}, {beer, 3}, {coffee, 2}},
         QStringLiteral("6 x BOI Biere pression  |  3 x BOI Cafe")},
        {"an article met again after the third line",
         {{QStringLiteral("Eau"), 1}, {beer, 1}, {coffee, 1}, {QStringLiteral("Eau"), 2}},
         QStringLiteral("3 x BOI Eau  |  1 x BOI Biere pression  |  1 x BOI Cafe")},
        {"the first three articles only",
         {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 1}, {QStringLiteral("C"), 1}, {QStringLiteral("D"), 1}},
         QStringLiteral("1 x BOI A  |  1 x BOI B  |  1 x BOI C")},
        {"no line", {}, QString()},
    };
    for (const PreviewCase &c : cases) {
        RoomTableState table;
        int n = 0;
        for (const auto &[name, quantity] : c.lines)
            table.lines.append(article(name, quantity, QStringLiteral("L%1").arg(++n)));
        EXPECT_EQ(workspace::ticketLinesPreview(table).toStdString(), c.expected.toStdString()) << c.name;
    }
}

} // namespace
