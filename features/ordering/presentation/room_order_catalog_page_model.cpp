/*
 * Builds what the catalogue page shows from the category and rule streams, the display mode and
 * the search. Changes to these lead to rebuild, which picks a loading, message, searching or
 * browsing state and passes it to the heading and the browsing part before signalling the change.
 */
#include "room_order_catalog_page_model.h"

#include "catalog_picker_memory.h"

#include "platform/docdb/french_error_texts.h"

#include "features/catalog/application/catalog_providers.h"
#include "platform/state/provider_container.h"

namespace ordering {

RoomOrderCatalogPageModel::RoomOrderCatalogPageModel(QObject *parent)
    : ScopedViewModel(parent), m_display(new CatalogDisplay(this)), m_overlays(new OverlayChannel(this)), m_heading(new CatalogPageHeading(this)),
      m_selection(new CatalogSelection(*this)),
      m_search(new CatalogSearch(*this)), m_swipe(new CategorySwipe(this)), m_browsing(new CatalogBrowsing(*this))
{
    connect(m_swipe, &CategorySwipe::swiped, m_browsing, &CatalogBrowsing::swipe);
    connect(m_display, &CatalogDisplay::switched, this, [this] {
        m_search->restart();
        rebuild();
    });
}

RoomOrderCatalogPageModel::~RoomOrderCatalogPageModel()
{
    // Flows hold copies of this guard. Child objects are destroyed later, so a flow resumed by the
    // overlay channel's end already finds the page unmounted.
    m_guard.unmount();
}

void RoomOrderCatalogPageModel::setTableId(const QString &id)
{
    if (id != m_tableId) {
        m_tableId = id;
        emit changed();
    }
}

void RoomOrderCatalogPageModel::setTakeaway(bool takeaway)
{
    const auto mode = takeaway ? orders::RoomOrderSaleMode::takeaway : orders::RoomOrderSaleMode::onSite;
    if (mode != m_saleMode) {
        m_saleMode = mode;
        rebuild();
    }
}

void RoomOrderCatalogPageModel::scopeAttached()
{
    // Starts from an empty list, so attaching again doesn't pile up listeners.
    m_subscriptions.clear();
    // The delivered value is ignored because rebuild reads both streams afresh.
    const auto onChange = [this](const auto &) { rebuild(); };
    m_subscriptions.push_back(container()->listen(catalog::catalogCategoriesStreamProvider, onChange));
    m_subscriptions.push_back(container()->listen(catalog::catalogRulesStreamProvider, onChange));
    rebuild();
}

void RoomOrderCatalogPageModel::rebuild()
{
    // The sale mode can be set before a container is attached. It is stored then, and
    // scopeAttached does the first real rebuild.
    if (!container())
        return;
    // Nothing to list: the catalogue is loading or a message stands in its place.
    const auto showPage = [this](OrderKinds::PickerState state, const QString &message = {}) {
        m_heading->show(state, message);
        m_browsing->clear();
        emit changed();
    };
    const auto categories = container()->read(catalog::catalogCategoriesStreamProvider);
    if (categories.isLoading())
        return showPage(OrderKinds::PickerState::PickerLoading);
    if (categories.hasError())
        return showPage(OrderKinds::PickerState::PickerMessage,
                        QStringLiteral("Erreur de chargement : ") + categories.errorText());
    const auto rulesValue = container()->read(catalog::catalogRulesStreamProvider);
    const auto *rules = rulesValue.valueOrNull();
    // Rules that are loading or failed don't hold the page back: the defaults stand in until a
    // value arrives.
    m_display->show(categories.value(), rules ? *rules : catalog::CatalogRules::defaults);
    if (m_display->categories().isEmpty())
        return showPage(OrderKinds::PickerState::PickerMessage, QStringLiteral("Aucune catégorie active disponible."));
    // The search is matched to the current mode and categories before its query decides between
    // searching and browsing.
    m_search->sync(m_display->mode(), m_display->categories());
    const bool searching = !m_search->query().isEmpty();
    m_heading->show(searching ? OrderKinds::PickerState::PickerSearching : OrderKinds::PickerState::PickerBrowsing);
    m_browsing->rebuild(searching);
    emit changed();
}

} // namespace ordering
