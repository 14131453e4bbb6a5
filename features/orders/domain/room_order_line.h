#pragma once

#include "features/catalog/domain/catalog_item_constituent.h"
#include "features/orders/domain/line_enums.h"
#include "features/orders/domain/room_grouped_ingredient_adjustment_display.h"
#include "features/orders/domain/room_grouped_supplement_display.h"
#include "features/orders/domain/room_ingredient_adjustment.h"
#include "features/orders/domain/room_selected_supplement.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orders {

// One line of an order session: an ordered article, or a correction of one already sent.
struct RoomOrderLine {
    QString id{};
    QString itemId{};
    QString categoryId{};
    QString name{};
    qint64 quantity = 1;
    double unitPrice = 0.0;
    // Printer role storage values: "caisse", "bar", "cuisine".
    QStringList printerRoles{};
    RoomLineSendStatus sendStatus = RoomLineSendStatus::pending;
    double vatOnSite = 10.0;
    double vatTakeaway = 10.0;
    QList<catalog::CatalogItemConstituent> constituents{};
    QList<RoomSelectedSupplement> selectedSupplements{};
    QList<RoomSelectedSupplement> removedConstituents{};
    bool isPieceMode = false;
    QList<RoomIngredientAdjustment> ingredientAdjustments{};
    std::optional<QString> categoryName{};
    std::optional<QString> categoryPrefix{};
    std::optional<QString> pieceSalePrefix{};
    RoomOrderSaleMode saleMode = RoomOrderSaleMode::onSite;
    RoomLineCourse course = RoomLineCourse::suite;
    RoomOrderLineType lineType = RoomOrderLineType::product;
    std::optional<QString> note{};

    docdb::Map toMap() const;
    // Throws StoredTypeError when a number or list key holds another kind of value.
    static RoomOrderLine fromMap(const docdb::Map &map);

    struct Changes {
        std::optional<QString> id{};
        std::optional<qint64> quantity{};
        std::optional<double> unitPrice{};
        std::optional<RoomLineSendStatus> sendStatus{};
        std::optional<QList<RoomSelectedSupplement>> selectedSupplements{};
        std::optional<QList<RoomSelectedSupplement>> removedConstituents{};
        std::optional<QList<RoomIngredientAdjustment>> ingredientAdjustments{};
        std::optional<RoomLineCourse> course{};
        std::optional<RoomOrderLineType> lineType{};
        std::optional<QString> note{};
        bool clearNote = false;
    };
    RoomOrderLine copyWith(const Changes &changes) const;

    // Included supplements cost nothing extra.
    double supplementsTotal() const;
    // Signed by the line type: corrections that take back count negative.
    double total() const;

    // Printer routing; roles compared exactly as texts.
    bool routesToPrinterRole(const QString &role) const;
    bool requiresProductionPrint() const;
    bool hasPendingProductionPrint() const;

    // Display.
    QList<RoomSelectedSupplement> optionalSupplements() const;
    QList<RoomSelectedSupplement> mandatorySupplements() const;
    QList<RoomGroupedSupplementDisplay> groupedOptionalSupplements() const;
    QList<RoomGroupedSupplementDisplay> groupedRemovedConstituents() const;
    QList<RoomGroupedIngredientAdjustmentDisplay> groupedIngredientAdjustments() const;
    QString displayName() const;
    QString productDisplayName() const;
    QString mergedDisplayName() const;
    QString resolvedCategoryName() const;
    // A supplement, an adjustment, a removed constituent or a note: never merged into.
    bool hasCustomizations() const;

    friend bool operator==(const RoomOrderLine &, const RoomOrderLine &) = default;
};

} // namespace orders
