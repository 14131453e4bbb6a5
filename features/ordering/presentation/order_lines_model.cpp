/*
 * Feeds the order page with two nested keyed models: sections keyed by title, each holding a model
 * of line cards keyed by line id. The table session and the print queue are first turned into
 * plain rows, then the sections model matches them with what it already shows, reusing the lines
 * model of a kept title and creating or dropping the others. Line changes travel through the inner
 * model, so a section's own row changes only with its heading.
 */
#include "order_lines_model.h"

namespace ordering {

namespace {

// Serves one role of a card. A new role needs its enum value, a case here and a name in the
// constructor's table; without the case it yields an invalid value.
QVariant lineValue(const OrderLineRow &row, int role)
{
    const LineCardView &card = row.card;
    switch (role) {
    case OrderLinesModel::LineIdRole:
        return row.id;
    case OrderLinesModel::NameRole:
        return row.name;
    case OrderLinesModel::QuantityRole:
        return row.quantity;
    case OrderLinesModel::TitleRole:
        return card.title;
    case OrderLinesModel::SubtitleRole:
        return card.subtitle;
    case OrderLinesModel::DetailsRole:
        return card.details;
    case OrderLinesModel::NoteRole:
        return card.note;
    case OrderLinesModel::ChipRole:
        return card.chip;
    case OrderLinesModel::ToneRole:
        // The tone leaves as a plain integer rather than as the enum type.
        return int(card.tone);
    case OrderLinesModel::EntreeRole:
        return card.entreePill;
    case OrderLinesModel::CanSwipeLeftRole:
        return card.canSwipeLeft;
    case OrderLinesModel::CanSwipeRightRole:
        return card.canSwipeRight;
    case OrderLinesModel::CanDoubleTapRole:
        return card.canDoubleTap;
    case OrderLinesModel::QuantityLockedRole:
        return card.quantityLocked;
    case OrderLinesModel::PlusLockedRole:
        return card.plusLocked;
    default:
        return {};
    }
}

} // namespace

OrderLinesModel::OrderLinesModel(QObject *parent)
    : KeyedListModel([](const OrderLineRow &row) { return row.id; }, lineValue,
                     {{LineIdRole, "lineId"},
                      {NameRole, "name"},
                      {QuantityRole, "quantity"},
                      {TitleRole, "title"},
                      {SubtitleRole, "subtitle"},
                      {DetailsRole, "details"},
                      {NoteRole, "note"},
                      {ChipRole, "chip"},
                      {ToneRole, "tone"},
                      {EntreeRole, "entree"},
                      {CanSwipeLeftRole, "canSwipeLeft"},
                      {CanSwipeRightRole, "canSwipeRight"},
                      {CanDoubleTapRole, "canDoubleTap"},
                      {QuantityLockedRole, "quantityLocked"},
                      {PlusLockedRole, "plusLocked"}},
                     LineIdRole, parent)
{
}

namespace {

QVariant headingValue(const OrderSectionHeading &heading, int role)
{
    switch (role) {
    case OrderSectionsModel::TitleRole:
        return heading.title;
    case OrderSectionsModel::SubtitleRole:
        return heading.subtitle;
    case OrderSectionsModel::CardRole:
        return heading.card;
    case OrderSectionsModel::HighlightedRole:
        return heading.highlighted;
    case OrderSectionsModel::CountRole:
        return heading.count;
    case OrderSectionsModel::LinesRole:
        // Exposed as a plain object pointer; the sections model keeps ownership, and sets it
        // before the row is published.
        return QVariant::fromValue<QObject *>(heading.lines);
    default:
        return {};
    }
}

} // namespace

// The lines of a kept section change inside its own model, not as a role of the section.
OrderSectionsModel::OrderSectionsModel(QObject *parent)
    : KeyedListModel([](const OrderSectionHeading &heading) { return heading.title; }, headingValue,
                     {{TitleRole, "title"},
                      {SubtitleRole, "subtitle"},
                      {CardRole, "card"},
                      {HighlightedRole, "highlighted"},
                      {CountRole, "count"},
                      {LinesRole, "lines"}},
                     TitleRole, parent)
{
}

// Titles are the identity of sections, so they must be unique in the list: two equal titles
// matching a kept section would share one lines model, and the later would overwrite the earlier's
// cards.
void OrderSectionsModel::setSections(const QList<OrderSectionRow> &sections)
{
    // Begins with every current lines model and loses each one that is reused. Going from sections
    // A, B to B, C: B keeps its model, C gets a new one, and only A's is left here to delete.
    QList<OrderLinesModel *> dropped;
    for (const auto &heading : rows())
        dropped.append(heading.lines);
    QList<OrderSectionHeading> next;
    for (const auto &section : sections) {
        OrderSectionHeading heading = section.heading;
        // The rows are still the old ones during this loop, since the new list is set only at the
        // end.
        for (const auto &kept : rows())
            if (kept.title == heading.title)
                heading.lines = kept.lines;
        if (heading.lines)
            dropped.removeOne(heading.lines);
        else
            heading.lines = new OrderLinesModel(this);
        // Filled before the headings are published, so a new section appears with its cards
        // already in place.
        heading.lines->setRows(section.lines);
        next.append(heading);
    }
    setRows(next);
    // A removed section's delegate may still be going away.
    for (auto *lines : dropped)
        lines->deleteLater();
}

// Lines without an entry in the print queue get a default queue state. The lines model pointer
// stays null in these rows; the sections model fills it in when it takes them.
QList<OrderSectionRow> orderSectionRows(const orders::RoomTableState &session, const QHash<QString, LinePrintQueueState> &queue)
{
    QList<OrderSectionRow> rows;
    for (const auto &section : orderLineSections(session.lines)) {
        OrderSectionRow row{{section.title, section.subtitle, section.heading == SectionHeading::card,
                             section.highlighted, section.count, nullptr},
                            {}};
        for (const auto &line : section.lines)
            row.lines.append({line.id, line.name, line.quantity, lineCardView(line, session, queue.value(line.id))});
        rows.append(row);
    }
    return rows;
}

} // namespace ordering
