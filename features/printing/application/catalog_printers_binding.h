#pragma once

#include "features/catalog/application/catalog_printers.h"
#include "features/printing/domain/printer_settings.h"

#include "platform/state/ref.h"
#include "platform/state/stream.h"

#include <QList>

namespace printing {

// Each role's printer as the catalog forms see it.
QList<catalog::CatalogPrinter> catalogPrintersOf(const PrinterSettings &settings);

// What catalog::catalogPrintersProvider is bound to: the live printer settings of the
// active restaurant, loading while they load.
state::Stream<QList<catalog::CatalogPrinter>> watchCatalogPrinters(state::Ref &ref);

} // namespace printing
