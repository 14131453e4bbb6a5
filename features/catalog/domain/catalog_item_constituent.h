#pragma once

#include "platform/docdb/value.h"

#include <QString>

namespace catalog {

// An article that makes up a product; kept unchanged inside order lines too.
struct CatalogItemConstituent {
    QString itemId;
    QString categoryId;
    QString name; // the article's name when it was chosen

    static CatalogItemConstituent fromMap(const docdb::Map &map);
    docdb::Map toMap() const;

    friend bool operator==(const CatalogItemConstituent &, const CatalogItemConstituent &) = default;
};

} // namespace catalog
