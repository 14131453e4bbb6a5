#pragma once

#include "features/catalog/domain/printer_role.h"

#include "platform/state/provider.h"

#include <QList>
#include <QString>

namespace catalog {

// A role's printer as the catalog forms see it.
struct CatalogPrinter {
    PrinterRole role;
    QString name;
    // Enabled and reachable: the role may be offered for new categories and articles.
    bool canPrint = false;

    friend bool operator==(const CatalogPrinter &, const CatalogPrinter &) = default;
};

// The restaurant's printers. The printing area binds it to its settings; unbound, the
// restaurant has no printer.
extern const state::StreamProvider<QList<CatalogPrinter>> catalogPrintersProvider;

} // namespace catalog
