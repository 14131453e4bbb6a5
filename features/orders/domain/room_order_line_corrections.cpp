/*
 * Rebuilds a list of stored lines with one correction applied. Apart from addPendingArticles,
 * which edits the list it is given, the public changes leave their input alone and return a new
 * list, so the caller has to store the result. Extra articles and split-off notes pass through
 * growFirstGroupingPendingOrAppend, which prefers a pending line with an equal grouping key over a
 * new line. A cancellation leaves the sent line untouched: it adds or grows a cancellation line,
 * and what still stands is the sent quantity less the cancelled quantity over one product
 * identity.
 */
#include "room_order_line_corrections.h"

#include "features/orders/domain/room_order_line_keys.h"
#include "features/orders/domain/room_order_line_rules.h"
#include "core/format/optional_text.h"

namespace orders {

namespace {

using core::trimmedOrEmpty;

bool isPending(const RoomOrderLine &line)
{
    return line.sendStatus == RoomLineSendStatus::pending;
}

bool isTargetProduct(const RoomOrderLine &line, const QString &lineId)
{
    return line.id == lineId && line.lineType == RoomOrderLineType::product;
}

} // namespace

// Cheap test run before the identity keys are built. False settles the matter; true proves nothing
// yet, because lists are compared by size only, so the caller must still compare the full keys. A
// field compared here must also be part of the key, or lines with equal keys would be told apart.
bool RoomOrderLineCorrections::canShareProductIdentity(const RoomOrderLine &a, const RoomOrderLine &b)
{
    // Lets a line match itself even when its price or VAT is not a number.
    if (&a == &b)
        return true;
    // Plain == on doubles: a value that is not a number never matches.
    return a.itemId == b.itemId && a.categoryId == b.categoryId && a.name == b.name && a.unitPrice == b.unitPrice
        && a.vatOnSite == b.vatOnSite && a.vatTakeaway == b.vatTakeaway && a.isPieceMode == b.isPieceMode
        && a.saleMode == b.saleMode && a.course == b.course
        && trimmedOrEmpty(a.categoryName) == trimmedOrEmpty(b.categoryName)
        && trimmedOrEmpty(a.categoryPrefix) == trimmedOrEmpty(b.categoryPrefix)
        && trimmedOrEmpty(a.pieceSalePrefix) == trimmedOrEmpty(b.pieceSalePrefix)
        && trimmedOrEmpty(a.note) == trimmedOrEmpty(b.note) && a.printerRoles.size() == b.printerRoles.size()
        && a.constituents.size() == b.constituents.size()
        && a.selectedSupplements.size() == b.selectedSupplements.size()
        && a.removedConstituents.size() == b.removedConstituents.size()
        && a.ingredientAdjustments.size() == b.ingredientAdjustments.size();
}

// On a merge only the quantity moves over: the line found keeps its id, and the id of `extra` is
// dropped. Since the grouping key holds the line type and the note, articles with another note
// never merge.
void RoomOrderLineCorrections::growFirstGroupingPendingOrAppend(Lines &lines, const RoomOrderLine &extra)
{
    for (RoomOrderLine &line : lines) {
        if (isPending(line) && canGroupRoomOrderLines(line, extra)) {
            line.quantity += extra.quantity;
            return;
        }
    }
    lines.append(extra);
}

void RoomOrderLineCorrections::addPendingArticles(Lines &built, const RoomOrderLine &sent, qint64 quantity)
{
    const RoomOrderLine extra = sent.copyWith(
        {.id = newRoomOrderLineId(), .quantity = quantity, .sendStatus = RoomLineSendStatus::pending});
    growFirstGroupingPendingOrAppend(built, extra);
}

// A cancellation that is no longer pending stays even when its id is given, while a product line
// goes whatever its send status.
RoomOrderLineCorrections::Lines RoomOrderLineCorrections::removeLine(const Lines &lines, const QString &lineId)
{
    Lines kept;
    kept.reserve(lines.size());
    for (const RoomOrderLine &line : lines) {
        if (line.id != lineId || !canMutateRoomOrderLine(line))
            kept.append(line);
    }
    return kept;
}

RoomOrderLineCorrections::Lines RoomOrderLineCorrections::decrementLine(const Lines &lines, const QString &lineId)
{
    Lines result;
    result.reserve(lines.size());
    for (const RoomOrderLine &line : lines) {
        // A quantity of 3 becomes 2; a quantity of 1 meets neither branch, so the line is left out
        // of the result.
        if (line.id != lineId || !canMutateRoomOrderLine(line))
            result.append(line);
        else if (line.quantity >= 2)
            result.append(line.copyWith({.quantity = line.quantity - 1}));
    }
    return result;
}

// Counts the product over the whole list, then cancels no more than what stands. With 5 sent, 2
// already cancelled and 4 asked, 3 stand, so 3 are cancelled and reported.
RoomOrderLineCorrections::Cancellation RoomOrderLineCorrections::cancelSentLine(const Lines &lines, qint64 quantity,
                                                                                const RoomOrderLine &line)
{
    // A request of 0 or less counts as 1.
    const qint64 asked = quantity > 0 ? quantity : 1;
    const QString identity = roomOrderLineProductIdentityKey(line);
    bool sentMet = false;
    qint64 sent = 0;
    qint64 cancelled = 0;
    qsizetype pendingCancellation = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const RoomOrderLine &other = lines.at(i);
        // The cheap test comes first so that keys are built only for likely matches. It ignores
        // line type and send status, which lets cancellations of the product through.
        if (!canShareProductIdentity(other, line) || roomOrderLineProductIdentityKey(other) != identity)
            continue;
        if (other.lineType == RoomOrderLineType::product && !isPending(other)) {
            sentMet = true;
            sent += other.quantity;
        } else if (other.lineType == RoomOrderLineType::productCancellation) {
            // Printed and pending cancellations both reduce what stands, but only the first
            // pending one can be grown below.
            cancelled += other.quantity;
            if (pendingCancellation < 0 && isPending(other))
                pendingCancellation = i;
        }
    }
    const qint64 standing = sent - cancelled;
    if (!sentMet || standing < 1)
        return {lines, 0};

    // At least 1 stands here, so the count lies in 1..standing.
    const qint64 count = boundedLineQuantity(asked, standing);
    Lines result = lines;
    if (pendingCancellation >= 0) {
        result[pendingCancellation].quantity += count;
    } else {
        // The fields changed here are not told apart by the product identity key, so the next call
        // finds this line and counts it as cancelled.
        result.append(line.copyWith({.id = newRoomOrderLineId(),
                                     .quantity = count,
                                     .sendStatus = RoomLineSendStatus::pending,
                                     .lineType = RoomOrderLineType::productCancellation}));
    }
    return {result, count};
}

// A pending line takes the new quantity in place, as does a sent line being lowered. Raising a
// sent line from 2 to 5 leaves it at 2 and puts 3 articles on a pending line.
RoomOrderLineCorrections::Lines RoomOrderLineCorrections::setLineQuantity(const Lines &lines, const QString &lineId,
                                                                          qint64 quantity)
{
    // A quantity of 0 or less becomes 1: this change never removes the line.
    const qint64 wanted = quantity <= 0 ? 1 : quantity;
    Lines result;
    result.reserve(lines.size() + 1);
    for (const RoomOrderLine &line : lines) {
        if (!isTargetProduct(line, lineId)) {
            result.append(line);
        } else if (isPending(line) || wanted < line.quantity) {
            // A sent line lowered in place keeps its status; nothing is printed for the difference.
            result.append(line.copyWith({.quantity = wanted}));
        } else {
            result.append(line);
            if (wanted > line.quantity)
                addPendingArticles(result, line, wanted - line.quantity);
        }
    }
    return result;
}

// The line returned by the transform is stored as it comes, so the transform itself must keep the
// id and the send status. An empty transform throws std::bad_function_call once a matching product
// line is reached.
RoomOrderLineCorrections::Lines RoomOrderLineCorrections::updateLine(const Lines &lines, const QString &lineId,
                                                                     const Transform &transform)
{
    Lines result;
    result.reserve(lines.size());
    for (const RoomOrderLine &line : lines)
        result.append(line.id == lineId && canEditRoomOrderLineDetails(line) ? transform(line) : line);
    return result;
}

// A blank note clears the note of the whole line, whatever applyQuantity says. A new note on a
// pending line of 3 with applyQuantity 1 leaves 2 articles under the old note and moves 1 to the
// new note.
RoomOrderLineCorrections::Lines RoomOrderLineCorrections::setLineNote(const Lines &lines, const QString &lineId,
                                                                      const QString &note,
                                                                      std::optional<qint64> applyQuantity)
{
    const QString wanted = note.trimmed();
    Lines result;
    result.reserve(lines.size() + 1);
    // Held back until the loop ends, so that it can also merge into a pending line stored after
    // the target.
    std::optional<RoomOrderLine> splitOff;
    for (const RoomOrderLine &line : lines) {
        if (!isTargetProduct(line, lineId)) {
            result.append(line);
            continue;
        }
        if (wanted.isEmpty()) {
            result.append(line.copyWith({.clearNote = true}));
            continue;
        }
        // Sent lines, single articles and an unchanged note do not split: the line takes the note
        // in place.
        const bool split = wanted != trimmedOrEmpty(line.note) && isPending(line) && line.quantity > 1;
        const qint64 applied = split ? boundedLineQuantity(applyQuantity.value_or(1), line.quantity) : 0;
        // When the note applies to the full quantity, the line keeps its id and takes the note
        // itself.
        if (split && applied < line.quantity) {
            result.append(line.copyWith({.quantity = line.quantity - applied}));
            splitOff = line.copyWith({.id = newRoomOrderLineId(), .quantity = applied, .note = wanted});
        } else {
            result.append(line.copyWith({.note = wanted}));
        }
    }
    if (splitOff)
        growFirstGroupingPendingOrAppend(result, *splitOff);
    return result;
}

// New adjustments are added after those the line already has. Applying to 1 of 4 articles leaves 3
// as they were and places a pending line of 1 right after them, without looking for a line to
// merge into.
RoomOrderLineCorrections::Lines
RoomOrderLineCorrections::adjustIngredientsOnLine(const Lines &lines, const QString &lineId,
                                                  const QList<RoomIngredientAdjustment> &adjustments,
                                                  qint64 applyQuantity)
{
    Lines result;
    result.reserve(lines.size() + 1);
    for (const RoomOrderLine &line : lines) {
        if (!isTargetProduct(line, lineId)) {
            result.append(line);
            continue;
        }
        const qint64 applied = boundedLineQuantity(applyQuantity, line.quantity);
        const QList<RoomIngredientAdjustment> combined = line.ingredientAdjustments + adjustments;
        // The whole line is changed here: it keeps its id but returns to pending, even if it was
        // already sent.
        if (applied >= line.quantity || line.quantity == 1) {
            result.append(
                line.copyWith({.sendStatus = RoomLineSendStatus::pending, .ingredientAdjustments = combined}));
            continue;
        }
        result.append(line.copyWith({.quantity = line.quantity - applied}));
        result.append(line.copyWith({.id = newRoomOrderLineId(),
                                     .quantity = applied,
                                     .sendStatus = RoomLineSendStatus::pending,
                                     .ingredientAdjustments = combined}));
    }
    return result;
}

} // namespace orders
