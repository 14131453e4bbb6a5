#pragma once

#include <QString>

#include <optional>

namespace printing {

// The group a kitchen detail text belongs to, by the last parenthesised tag after
// white space: "SUPP. BACON (PLANCHA)" is the item "SUPP. BACON" of the plancha group.
struct KitchenModificationGroup {
    QString key{};
    QString title{};
    QString item{};
    int order = 2; // plancha 0, sandwich 1, any other tag 2

    friend bool operator==(const KitchenModificationGroup &, const KitchenModificationGroup &) = default;
};

// None without a tag, or when the item or the tag is empty.
std::optional<KitchenModificationGroup> extractKitchenModificationGroup(const QString &text);

} // namespace printing
