#pragma once

#include "order_page_context.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace catalog {
class CatalogStore;
struct CatalogRules;
}
namespace state {
class ProviderContainer;
}

namespace ordering {

struct ConstituentGroup;

// The gestures of the line cards and the flows they open, by the id of the card's
// display line: quantity, cancel, course, notes, supplements and ingredients.
class OrderLineActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the order page")

public:
    OrderLineActions(OrderPageContext &page, QObject *parent);

    Q_INVOKABLE void increment(const QString &lineId) { runIncrement(lineId); }
    Q_INVOKABLE void swipeLeft(const QString &lineId) { runDecreaseOrDelete(lineId, false); }
    Q_INVOKABLE void doubleTap(const QString &lineId) { runDoubleTap(lineId); }
    Q_INVOKABLE void swipeRight(const QString &lineId) { runActions(lineId); }
    // A downward drag of the quantity cell; from 220 px/s it opens the quantity dialog.
    Q_INVOKABLE void quantityFlick(const QString &lineId, double velocity);

    QCoro::Task<void> runIncrement(QString lineId);
    QCoro::Task<void> runDecreaseOrDelete(QString lineId, bool removeWholeLine);
    QCoro::Task<void> runDoubleTap(QString lineId);
    QCoro::Task<void> runQuantity(QString lineId);
    // The article actions sheet, then the note flows.
    QCoro::Task<void> runActions(QString lineId);
    QCoro::Task<void> runNote(QString lineId, bool manual);
    QCoro::Task<void> runSupplements(QString lineId);
    QCoro::Task<void> runIngredients(QString lineId);

private:
    // The card's line as shown (grouped, quantities summed).
    std::optional<orders::RoomOrderLine> displayLine(const QString &lineId) const;
    // The stored line a card's id names: changes and their prompts work on it.
    std::optional<orders::RoomOrderLine> storedLine(const QString &lineId) const;
    QCoro::Task<void> decreaseOrDelete(orders::RoomOrderLine line, bool removeWholeLine);
    QStringList dictionaryNotes() const;
    // The apply count of a change to a line of several articles; 1 without asking.
    QCoro::Task<std::optional<int>> askNoteApplyQuantity(orders::RoomOrderLine line, QString note);
    static QCoro::Task<void> addToDictionary(state::ProviderContainer *container, QString note);
    static QCoro::Task<QList<orders::RoomSelectedSupplement>> loadAvailableSupplementOptions(
        std::shared_ptr<catalog::CatalogStore> repository, std::optional<catalog::CatalogRules> rules,
        orders::RoomOrderSaleMode saleMode);
    static QVariantMap supplementApplyProperties(qint64 quantity);
    static QCoro::Task<QList<ConstituentGroup>> loadConstituentGroups(
        std::shared_ptr<catalog::CatalogStore> repository, orders::RoomOrderLine line);

    OrderPageContext &m_page;
};

} // namespace ordering
