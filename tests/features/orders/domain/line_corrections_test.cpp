/*
 * Checks which order lines may be changed and what each correction does to the list: cancelling
 * sent articles, removing, decrementing, setting quantities, notes, ingredients and course. The
 * rule helpers give permissions and limits, and the correction functions take a list of lines and
 * return a changed one. Most outcomes are compared as "id:quantity" shapes in list order, with
 * send status, notes or adjustments checked separately because shapes leave them out. Sent lines,
 * pending lines and cancellations follow different rules, which is why the tables repeat an
 * operation over those kinds.
 */
#include "features/orders/domain/room_order_line_corrections.h"
#include "features/orders/domain/room_order_line_rules.h"

#include "order_fixtures.h"
#include "order_lines.h"

#include <QtNumeric>

#include <gtest/gtest.h>

using namespace orders;
using namespace orders::testing;
using Lines = QList<RoomOrderLine>;

namespace {

// Hand-assigned ids that appear literally in the expected shapes; a line created by a correction
// appears as "new".
const QStringList kIds{"s", "p", "c", "c2", "x"};

// A pending line that is neither a product nor a product cancellation, used to show that
// corrections leave this type alone.
RoomOrderLine supplementLine(const QString &id)
{
    return pizza(id, 1, RoomLineSendStatus::pending, RoomOrderLineType::supplementAddition);
}

} // namespace

// Being sent does not lock a product line, but it does lock a cancellation. A pending cancellation
// may change in quantity, yet its details are not editable, and a supplement addition is closed to
// both even while pending.
TEST(LineRules, WhichLinesAChangeMayTouch)
{
    const struct {
        RoomOrderLine line;
        bool mutate;
        bool editDetails;
    } cases[] = {
        {pizza("p", 1), true, true},
        {sentPizza("s", 1), true, true},
        {cancellation("c", 1), true, false},
        {cancellation("c", 1, RoomLineSendStatus::sentAll), false, false},
        {supplementLine("x"), false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(canMutateRoomOrderLine(c.line), c.mutate) << c.line.id.toStdString();
        EXPECT_EQ(canEditRoomOrderLineDetails(c.line), c.editDetails) << c.line.id.toStdString();
    }
    // An empty group counts 0 and {2, 3} counts 5. Quantities do not affect whether two lines can
    // be grouped, but the line type does: a product and a cancellation stay apart even with equal
    // quantities.
    EXPECT_EQ(totalGroupedRoomOrderLineQuantity({}), 0);
    EXPECT_EQ(totalGroupedRoomOrderLineQuantity({pizza("a", 2), pizza("b", 3)}), 5);
    EXPECT_TRUE(canGroupRoomOrderLines(pizza("a", 2), pizza("b", 3)));
    EXPECT_FALSE(canGroupRoomOrderLines(pizza("a", 2), cancellation("b", 2)));
}

TEST(LineRules, SentQuantityStillStandingAndCancellationCap)
{
    // Remaining is the sent quantity of the same product minus its cancellations, pending or sent,
    // and never below 0: 5 sent with 2 cancelled leaves 3, 1 sent with 2 cancelled leaves 0. For a
    // pending cancellation the cap adds back its own quantity, since that part is already
    // subtracted: 3 + 2 = 5. Product targets here cap at 1, including one with quantity 0.
    const struct {
        const char *name;
        Lines lines;
        RoomOrderLine target;
        qint64 remaining;
        qint64 cap;
    } cases[] = {
        {"cancellations without a sent line", {cancellation("c", 2), pizza("p", 1)}, cancellation("c", 2), 0, 2},
        {"a pending line reads its sent twin", {sentPizza("s", 3), cancellation("c", 1, RoomLineSendStatus::sentAll),
                                                pizza("p", 1)}, pizza("p", 1), 2, 1},
        {"5 sent, 2 cancelled, pending cancellation of 2", {sentPizza("s", 5), cancellation("c", 2)},
         cancellation("c", 2), 3, 5},
        {"over-cancelled floors at 0", {sentPizza("s", 1), cancellation("c", 2)}, cancellation("c", 2), 0, 2},
        {"another note is another product", {sentPizza("s", 3)},
         pizza("p", 1, RoomLineSendStatus::pending, RoomOrderLineType::product, QStringLiteral("Sans olive")), 0, 1},
        {"an empty line caps at 1", {sentPizza("s", 3)}, pizza("p", 0), 3, 1},
    };
    // Both functions receive the target and the full list. The target need not be a sent line
    // itself: a pending line is matched to its sent twin by product, and a different note makes it
    // another product.
    for (const auto &c : cases) {
        EXPECT_EQ(remainingSentProductQuantityForLine(c.target, c.lines), c.remaining) << c.name;
        EXPECT_EQ(maxPendingProductCancellationQuantity(c.target, c.lines), c.cap) << c.name;
    }
}

TEST(LineCorrections, CancelSentLineCountsOnTheGivenLinesOnly)
{
    // Same article as the plain sent line but with a note, so cancelling it must count its own 2
    // and not the 3 of the plain line.
    const RoomOrderLine noted =
        pizza("n", 2, RoomLineSendStatus::sentAll, RoomOrderLineType::product, QStringLiteral("Sans olive"));
    // The asked quantity is raised to at least 1 and cut to what is still standing: 5 asked of 3
    // sent cancels 3, 0 asked cancels 1. Sent and pending cancellations both reduce what is left,
    // so 3 - 1 - 2 = 0 cancels nothing. Pending articles do not count as sent. A NaN price equals
    // nothing, not even itself, so that line finds no sent quantity and the list stays unchanged.
    const struct {
        const char *name;
        Lines lines;
        qint64 asked;
        RoomOrderLine line;
        qint64 cancelled;
        QStringList shape;
    } cases[] = {
        {"all that is left", {sentPizza("s", 3)}, 5, sentPizza("s", 3), 3, {"s:3", "new:3"}},
        {"nothing left", {sentPizza("s", 3), cancellation("c", 3)}, 5, sentPizza("s", 3), 0, {"s:3", "c:3"}},
        {"the pending cancellation grows", {sentPizza("s", 3), cancellation("c", 1)}, 1, sentPizza("s", 3), 1,
         {"s:3", "c:2"}},
        {"sent and pending cancellations count", {sentPizza("s", 3), cancellation("c", 1, RoomLineSendStatus::sentAll),
                                                  cancellation("c2", 2)}, 1, sentPizza("s", 3), 0,
         {"s:3", "c:1", "c2:2"}},
        {"zero asks for one", {sentPizza("s", 3)}, 0, sentPizza("s", 3), 1, {"s:3", "new:1"}},
        {"pending articles are not sent", {pizza("p", 4)}, 2, sentPizza("s", 3), 0, {"p:4"}},
        {"only lines with the same note", {sentPizza("s", 3), noted}, 5, noted, 2, {"s:3", "n:2", "new:2"}},
        {"a price that is not a number matches nothing", {sentPizza("s", 3).copyWith({.unitPrice = qQNaN()})}, 1,
         sentPizza("s", 3).copyWith({.unitPrice = qQNaN()}), 0, {"s:3"}},
    };
    // The returned count and the returned list must agree: the cancellation total in the list
    // rises by exactly the cancelled number, either on an existing pending cancellation or on a
    // new line.
    for (const auto &c : cases) {
        const auto result = RoomOrderLineCorrections::cancelSentLine(c.lines, c.asked, c.line);
        EXPECT_EQ(result.cancelled, c.cancelled) << c.name;
        EXPECT_EQ(shape(result.lines, kIds + QStringList{"n"}), c.shape) << c.name;
        // A longer list means that no pending cancellation could take the quantity and a new one
        // was appended. In these cases it sits last, must still be pending, and must carry the
        // note so that it matches the product it cancels.
        if (result.lines.size() > c.lines.size()) {
            const RoomOrderLine &added = result.lines.last();
            EXPECT_EQ(added.lineType, RoomOrderLineType::productCancellation) << c.name;
            EXPECT_EQ(added.sendStatus, RoomLineSendStatus::pending) << c.name;
            EXPECT_EQ(added.note, c.line.note) << c.name;
        }
    }
}

TEST(LineCorrections, RemoveDecrementAndQuantity)
{
    using C = RoomOrderLineCorrections;
    // One line of each relevant kind. The order matters: the pending line p stands before the sent
    // line s and is its twin, so an increase of s ends up on p.
    const Lines session{pizza("p", 2), sentPizza("s", 2), cancellation("c", 1),
                        cancellation("c2", 1, RoomLineSendStatus::sentAll), supplementLine("x")};
    // The results are computed while the table is built, all from the same constant session, so
    // the cases do not influence one another. A quantity of 0 sets 1 and does not remove the line,
    // whereas decrementing from 1 does remove it. Raising s from 2 to 5 leaves s at 2 and adds the
    // 3 extra to p, giving 5. In the last case the other pending line has a note, so it is no twin
    // and a new line of 3 follows s.
    const struct {
        const char *name;
        Lines result;
        QStringList shape;
    } cases[] = {
        {"remove pending", C::removeLine(session, "p"), {"s:2", "c:1", "c2:1", "x:1"}},
        {"remove sent", C::removeLine(session, "s"), {"p:2", "c:1", "c2:1", "x:1"}},
        {"remove pending cancellation", C::removeLine(session, "c"), {"p:2", "s:2", "c2:1", "x:1"}},
        {"sent cancellation kept", C::removeLine(session, "c2"), {"p:2", "s:2", "c:1", "c2:1", "x:1"}},
        {"supplement line kept", C::decrementLine(session, "x"), {"p:2", "s:2", "c:1", "c2:1", "x:1"}},
        {"decrement 2 to 1", C::decrementLine(session, "p"), {"p:1", "s:2", "c:1", "c2:1", "x:1"}},
        {"decrement 1 removes", C::decrementLine(session, "c"), {"p:2", "s:2", "c2:1", "x:1"}},
        {"zero sets 1", C::setLineQuantity(session, "p", 0), {"p:1", "s:2", "c:1", "c2:1", "x:1"}},
        {"sent raised: the extra joins the earlier pending twin", C::setLineQuantity(session, "s", 5),
         {"p:5", "s:2", "c:1", "c2:1", "x:1"}},
        {"sent lowered in place", C::setLineQuantity(session, "s", 1), {"p:2", "s:1", "c:1", "c2:1", "x:1"}},
        {"cancellation not set", C::setLineQuantity(session, "c", 4), {"p:2", "s:2", "c:1", "c2:1", "x:1"}},
        {"sent raised alone: pending line right after", C::setLineQuantity({sentPizza("s", 2), pizza("x", 1)
                                                                              .copyWith({.note = "Sans olive"})},
                                                                           "s", 5),
         {"s:2", "new:3", "x:1"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shape(c.result, kIds), c.shape) << c.name;

    // Index 1 is the sent line s. Lowering it, by decrement or by setting a quantity, happens in
    // place and must not turn it back to pending.
    const Lines decremented = C::decrementLine(session, "s");
    EXPECT_EQ(decremented.at(1).sendStatus, RoomLineSendStatus::sentAll);
    const Lines lowered = C::setLineQuantity(session, "s", 1);
    EXPECT_EQ(lowered.at(1).sendStatus, RoomLineSendStatus::sentAll);
    // With no twin present, the extra 3 become a separate pending line directly behind s, with an
    // id of its own; sharing the id "s" would make later lookups by id ambiguous.
    const Lines raised = C::setLineQuantity({sentPizza("s", 2)}, "s", 5);
    EXPECT_EQ(raised.at(1).sendStatus, RoomLineSendStatus::pending);
    EXPECT_NE(raised.at(1).id, "s");
}

TEST(LineCorrections, NotesSplitOnlyPendingLinesOfSeveral)
{
    using C = RoomOrderLineCorrections;
    const QString note = QStringLiteral("Sans oignon");
    // Already carries the target note on a pending line of the same article, so articles split off
    // from p join it and no new line is created.
    const RoomOrderLine notedTwin = pizza("x", 1, RoomLineSendStatus::pending, RoomOrderLineType::product, note);
    // The apply value is how many articles of the line get the note. A missing value means 1, and
    // one at or above the line's quantity, such as 7 for a line of 3, changes the whole line in
    // place. A smaller one splits a pending line: 3 with 1 applied gives p:2 and a new line of 1
    // at the end. Sent lines take the note on all their articles regardless of this value.
    const struct {
        const char *name;
        QString target;
        Lines lines;
        QString note;
        std::optional<qint64> apply;
        QStringList shape;
        QList<std::optional<QString>> notes;
    } cases[] = {
        {"one article split off at the end", "p", {pizza("p", 3), sentPizza("s", 1)}, "  Sans oignon ", 1,
         {"p:2", "s:1", "new:1"}, {std::nullopt, std::nullopt, note}},
        {"split off into the noted twin", "p", {notedTwin, pizza("p", 3)}, note, 2, {"x:3", "p:1"}, {note, std::nullopt}},
        {"all articles: in place", "p", {pizza("p", 3)}, note, 7, {"p:3"}, {note}},
        {"no quantity asks for one", "p", {pizza("p", 3)}, note, std::nullopt, {"p:2", "new:1"}, {std::nullopt, note}},
        {"a line of one", "p", {pizza("p", 1)}, note, 1, {"p:1"}, {note}},
        {"the same note", "p", {pizza("p", 3).copyWith({.note = note})}, " Sans oignon", 1, {"p:3"}, {note}},
        {"sent: in place", "s", {sentPizza("s", 3)}, note, 1, {"s:3"}, {note}},
        {"empty removes", "s", {sentPizza("s", 3).copyWith({.note = note})}, "  ", 1, {"s:3"}, {std::nullopt}},
        {"not on a cancellation", "c", {cancellation("c", 3)}, note, 1, {"c:3"}, {std::nullopt}},
    };
    // Notes are trimmed before use. A note equal to the current one after trimming causes no
    // split, and a blank one clears the note to absent. Cancellations keep their state.
    for (const auto &c : cases) {
        const Lines result = C::setLineNote(c.lines, c.target, c.note, c.apply);
        EXPECT_EQ(shape(result, kIds), c.shape) << c.name;
        // Collected in list order, so the check shows which line of a split received the note and
        // that the rest stayed without it.
        QList<std::optional<QString>> notes;
        for (const auto &line : result)
            notes << line.note;
        EXPECT_EQ(notes, c.notes) << c.name;
    }
}

TEST(LineCorrections, IngredientsPutTheChangedArticlesBackToPending)
{
    using C = RoomOrderLineCorrections;
    // The first adjustment replaces an ingredient by another at 0.5, the second is a plain removal
    // already on the sent line. Having both shows that new adjustments are appended to the earlier
    // ones.
    const RoomIngredientAdjustment noOnion{supplement("Oignon", 0.0), supplement("Poivron", 0.5)};
    const RoomIngredientAdjustment earlier{supplement("Olive", 0.0), std::nullopt};
    const RoomOrderLine sent = sentPizza("s", 3).copyWith({.ingredientAdjustments = QList{earlier}});
    // Changed articles go back to pending, while untouched ones keep their status: of 3 sent with
    // 1 applied, 2 stay sent and 1 becomes a pending line. An amount above the quantity, 5 for 3,
    // changes the whole line. Unlike a note split, the new line stands right behind its source,
    // ahead of the following line p.
    const struct {
        const char *name;
        Lines lines;
        qint64 apply;
        QStringList shape;
        QList<RoomLineSendStatus> statuses;
    } cases[] = {
        {"a sent line of one", {sentPizza("s", 1)}, 1, {"s:1"}, {RoomLineSendStatus::pending}},
        {"the whole line", {sent}, 5, {"s:3"}, {RoomLineSendStatus::pending}},
        {"part split off right after", {sent, pizza("p", 1)}, 1, {"s:2", "new:1", "p:1"},
         {RoomLineSendStatus::sentAll, RoomLineSendStatus::pending, RoomLineSendStatus::pending}},
        {"not on a cancellation", {cancellation("c", 2)}, 1, {"c:2"}, {RoomLineSendStatus::pending}},
    };
    for (const auto &c : cases) {
        const Lines result = C::adjustIngredientsOnLine(c.lines, c.lines.first().id, {noOnion}, c.apply);
        EXPECT_EQ(shape(result, kIds), c.shape) << c.name;
        QList<RoomLineSendStatus> statuses;
        for (const auto &line : result)
            statuses << line.sendStatus;
        EXPECT_EQ(statuses, c.statuses) << c.name;
    }
    // The remaining part keeps just the earlier adjustment, and the split part has the earlier one
    // followed by the new one. Sharing the new adjustment with the remaining part would alter
    // articles already sent.
    const Lines split = C::adjustIngredientsOnLine({sent}, "s", {noOnion}, 1);
    EXPECT_EQ(split.at(0).ingredientAdjustments, QList{earlier});
    EXPECT_EQ(split.at(1).ingredientAdjustments, (QList{earlier, noOnion}));
}

TEST(LineCorrections, CourseChangesProductLinesOnly)
{
    // The callback itself changes whatever line it is given; the restriction to product lines has
    // to come from updateLine.
    const auto toEntree = [](const RoomOrderLine &line) { return line.copyWith({.course = RoomLineCourse::entree}); };
    const Lines lines{sentPizza("s", 2), cancellation("c", 1), supplementLine("x")};
    for (const auto &line : lines) {
        const Lines result = RoomOrderLineCorrections::updateLine(lines, line.id, toEntree);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Index 0 is the one product line in the list. Targeting the cancellation or the
            // supplement line must leave all courses at suite, and changing the product's course
            // must not touch its sent status.
            const bool changed = lines.at(i).id == line.id && i == 0;
            EXPECT_EQ(result.at(i).course, changed ? RoomLineCourse::entree : RoomLineCourse::suite);
            EXPECT_EQ(result.at(i).sendStatus, lines.at(i).sendStatus);
        }
    }
}
