/*
 * Default binding of the printer list: a constant stream holding an empty list.
 */
#include "catalog_printers.h"

namespace catalog {

const state::StreamProvider<QList<CatalogPrinter>> catalogPrintersProvider(
    QStringLiteral("catalogPrintersProvider"), state::StreamProvider<QList<CatalogPrinter>>::constant({}));

} // namespace catalog
