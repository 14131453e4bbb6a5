#pragma once

#include "order_line_card.h"
#include "order_page_view.h"

#include "core/widgets/kit/keyed_list_model.h"

#include <QtQml/qqmlregistration.h>

namespace ordering {

// One display line of a section: what its card shows, by the id its gestures name.
struct OrderLineRow {
    QString id;
    QString name;
    qint64 quantity = 0;
    LineCardView card;
};

// The cards of one section. A changed line redraws its own card only.
class OrderLinesModel : public kit::KeyedListModel<OrderLineRow, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the order page")

public:
    enum Role {
        LineIdRole = Qt::UserRole + 1,
        NameRole,
        QuantityRole,
        TitleRole,
        SubtitleRole,
        DetailsRole,
        NoteRole,
        ChipRole,
        ToneRole,
        EntreeRole,
        CanSwipeLeftRole,
        CanSwipeRightRole,
        CanDoubleTapRole,
        QuantityLockedRole,
        PlusLockedRole,
    };

    explicit OrderLinesModel(QObject *parent = nullptr);
};

// A section's heading and the model of its cards.
struct OrderSectionHeading {
    QString title;
    QString subtitle;
    bool card = false;
    bool highlighted = false;
    qint64 count = 0;
    OrderLinesModel *lines = nullptr;
};

// One of the five sections of the page (empty ones are left out) and its display lines.
struct OrderSectionRow {
    OrderSectionHeading heading;
    QList<OrderLineRow> lines;
};

// The page's sections; a kept section keeps its lines model, so its cards stay drawn.
class OrderSectionsModel : public kit::KeyedListModel<OrderSectionHeading, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the order page")

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        CardRole,
        HighlightedRole,
        CountRole,
        LinesRole,
    };

    explicit OrderSectionsModel(QObject *parent = nullptr);

    // The sections' headings and their lines, each kept section's lines brought up to date in place.
    void setSections(const QList<OrderSectionRow> &sections);
    OrderLinesModel *linesOf(int row) const { return rows().at(row).lines; }
};

// The rows of the page's sections: each card's view of its display line.
QList<OrderSectionRow> orderSectionRows(const orders::RoomTableState &session, const QHash<QString, LinePrintQueueState> &queue);

} // namespace ordering
