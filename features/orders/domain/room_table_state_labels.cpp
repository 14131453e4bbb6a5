/*
 * Builds the texts that name a session, from displayLabel or a takeaway's customer name, plus an
 * optional suffix, opening time and table note. The functions nest: one picks the base text,
 * withOpeningTime adds the hour, and the note goes last. Nothing is kept between calls; each
 * result depends on the state passed in.
 */
#include "room_table_state_labels.h"
#include "core/format/optional_text.h"

namespace orders {

namespace {

const QString kSeparator = QStringLiteral(" - ");

using core::hasText;

bool isTakeaway(const RoomTableState &state)
{
    return state.sessionKind == OrderSessionKind::takeaway;
}

QString withOpeningTime(const QString &label, const RoomTableState &state)
{
    if (!state.openedAt)
        return label;
    // The hour is printed as the date value carries it; no time zone conversion happens here.
    return label + kSeparator + state.openedAt->toString(QStringLiteral("HH:mm"));
}

} // namespace

QString kitchenLabel(const RoomTableState &state, const std::optional<QString> &suffix)
{
    // The suffix belongs to a number, so it is dropped when neither number reaches 1: with 0 and
    // 0, a suffix "B" is ignored.
    if (state.dailyNumber < 1 && state.displayNumber < 1)
        return state.displayLabel();
    return state.displayLabel() + suffix.value_or(QString());
}

QString sessionTitle(const RoomTableState &state)
{
    if (isTakeaway(state) && hasText(state.customerName))
        return state.customerName->trimmed();
    return state.displayLabel();
}

QString sessionTitleWithDate(const RoomTableState &state)
{
    if (!isTakeaway(state))
        return openedAtLabel(state);
    return withOpeningTime(sessionTitle(state), state);
}

QString openedAtLabel(const RoomTableState &state)
{
    return withOpeningTime(state.displayLabel(), state);
}

QString openedAtLabelWithSuffix(const RoomTableState &state, const std::optional<QString> &suffix)
{
    return withOpeningTime(kitchenLabel(state, suffix), state);
}

QString titleWithNote(const RoomTableState &state)
{
    // A note switches the base text to displayLabel, even for a takeaway that has a customer name.
    if (state.hasTableNote())
        return openedAtLabel(state) + kSeparator + state.tableNote->trimmed();
    return sessionTitleWithDate(state);
}

QString titleWithNoteAndSuffix(const RoomTableState &state, const std::optional<QString> &suffix)
{
    if (state.hasTableNote())
        return openedAtLabelWithSuffix(state, suffix) + kSeparator + state.tableNote->trimmed();
    // Without a note, a takeaway goes by sessionTitleWithDate, which takes no suffix.
    return isTakeaway(state) ? sessionTitleWithDate(state) : openedAtLabelWithSuffix(state, suffix);
}

bool hasCustomerName(const RoomTableState &state)
{
    return hasText(state.customerName);
}

bool hasCustomerPhone(const RoomTableState &state)
{
    return hasText(state.customerPhone);
}

bool canDelete(const RoomTableState &state)
{
    return state.lines.isEmpty() && !state.isClosed;
}

} // namespace orders
