#pragma once

namespace catalog {

// Status filter of the catalog lists; never stored.
enum class CatalogStatusFilter { active, archived, all };

inline bool catalogStatusFilterAccepts(CatalogStatusFilter filter, bool active)
{
    switch (filter) {
    case CatalogStatusFilter::active: return active;
    case CatalogStatusFilter::archived: return !active;
    case CatalogStatusFilter::all: return true;
    }
    return true;
}

} // namespace catalog
