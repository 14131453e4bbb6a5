/*
 * Builds order lines of one fixed article for tests, so that lines differ only in what the caller
 * passes. The sent, cancelled and routed variants all go through pizza, which holds the shared
 * literals. reineRequest repeats those literals as a catalog request, so the two must change
 * together. idsOf and shape reduce results to string lists that a test can compare in one check,
 * order included.
 */
#pragma once

#include "features/orders/domain/room_catalog_item_addition_request.h"
#include "features/orders/domain/room_order_line.h"

#include <QList>
#include <QString>
#include <QStringList>

// Lines of one article, told apart by id, quantity, status, type and note.
namespace orders::testing {

// Fields not assigned here, such as the course, keep the defaults of RoomOrderLine.
inline RoomOrderLine pizza(const QString &id, qint64 quantity,
                           RoomLineSendStatus status = RoomLineSendStatus::pending,
                           RoomOrderLineType type = RoomOrderLineType::product,
                           std::optional<QString> note = std::nullopt)
{
    RoomOrderLine line;
    line.id = id;
    line.itemId = QStringLiteral("reine");
    line.categoryId = QStringLiteral("pizzas");
    line.name = QStringLiteral("Reine");
    line.quantity = quantity;
    line.unitPrice = 12.5;
    line.printerRoles = {QStringLiteral("cuisine")};
    line.sendStatus = status;
    line.categoryName = QStringLiteral("Pizzas");
    line.lineType = type;
    line.note = note;
    return line;
}

inline RoomOrderLine sentPizza(const QString &id, qint64 quantity)
{
    return pizza(id, quantity, RoomLineSendStatus::sentAll);
}

inline RoomOrderLine cancellation(const QString &id, qint64 quantity,
                                  RoomLineSendStatus status = RoomLineSendStatus::pending)
{
    return pizza(id, quantity, status, RoomOrderLineType::productCancellation);
}

inline RoomOrderLine routedPizza(const QString &id, QStringList roles,
                                 RoomLineSendStatus status = RoomLineSendStatus::pending,
                                 RoomLineCourse course = RoomLineCourse::suite, qint64 quantity = 1)
{
    RoomOrderLine line = pizza(id, quantity, status);
    // The given roles replace the "cuisine" role set by pizza; they are not added to it.
    line.printerRoles = std::move(roles);
    line.course = course;
    return line;
}

// The ids of lines or sessions, in order.
template <typename T>
QStringList idsOf(const QList<T> &items)
{
    QStringList out;
    for (const T &item : items)
        out << item.id;
    return out;
}

// "id:quantity" of each line, in order; new lines (ids not given) read "new:quantity".
inline QStringList shape(const QList<RoomOrderLine> &lines, const QStringList &known)
{
    // With known ids {"a"}, a line a of 2 and a line with a generated id of 1 give "a:2", "new:1",
    // so a test need not predict generated ids.
    QStringList out;
    for (const RoomOrderLine &line : lines)
        out << (known.contains(line.id) ? line.id : QStringLiteral("new")) + QLatin1Char(':')
                + QString::number(line.quantity);
    return out;
}

// The catalog request that makes the pizza above.
inline RoomCatalogItemAdditionRequest reineRequest(qint64 quantity, double price = 12.5)
{
    RoomCatalogItemAdditionRequest request;
    request.category.id = QStringLiteral("pizzas");
    request.category.name = QStringLiteral("Pizzas");
    request.item.id = QStringLiteral("reine");
    request.item.categoryId = QStringLiteral("pizzas");
    request.item.name = QStringLiteral("Reine");
    request.item.printerRoles = {QStringLiteral("cuisine")};
    // A price other than 12.5 makes a request that no longer matches the unit price of pizza.
    request.unitPrice = price;
    request.quantity = quantity;
    return request;
}

} // namespace orders::testing
