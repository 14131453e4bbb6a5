#pragma once

#include "features/catalog/domain/catalog_category.h"
#include "features/catalog/domain/catalog_item.h"
#include "features/orders/domain/line_enums.h"
#include "features/orders/domain/room_selected_supplement.h"

#include <optional>

namespace orders {

// One article picked in the catalog, with its price and quantity for this addition.
struct RoomCatalogItemAdditionRequest {
    catalog::CatalogCategory category{};
    catalog::CatalogItem item{};
    double unitPrice = 0.0;
    // A mandatory supplement chosen for these articles; absent for a plain addition.
    std::optional<RoomSelectedSupplement> supplement{};
    bool isPieceMode = false;
    RoomOrderSaleMode saleMode = RoomOrderSaleMode::onSite;
    // 0 or less: ignored.
    qint64 quantity = 1;
};

} // namespace orders
