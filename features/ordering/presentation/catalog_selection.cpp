/*
 * Holds the articles chosen in the picker until they are added to the table's order. Cards set
 * quantities through refs, and leaving with a choice pending asks whether to add it. Submitting
 * turns each selection into addition requests, with dialogs for mandatory supplements and free
 * prices, then clears the choice, asks the page to close and hands the requests to a task that no
 * longer needs the page. Each coroutine that touches the page after a dialog or read copies its
 * guard beforehand and checks it first. An empty optional from a dialog step means the addition is
 * abandoned.
 */
#include "catalog_selection.h"

#include "catalog_picker_memory.h"
#include "manual_quantity_dialog_model.h"
#include "room_order_catalog_page_model.h"

#include "core/widgets/kit/page_kit.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/orders/application/room_order_catalog_actions.h"
#include "features/orders/application/room_order_providers.h"
#include "core/session/session_providers.h"
#include "platform/docdb/french_error_texts.h"
#include "platform/docdb/server_reach.h"
#include "platform/state/provider_container.h"

namespace ordering {

namespace {

const QString kServerAwayRefusal =
    QStringLiteral("Serveur injoignable : ajout impossible avant son retour. La selection est conservee.");

QString unitsAddedText(int units)
{
    return units < 2 ? QStringLiteral("1 article ajoute.") : QStringLiteral("%1 articles ajoutes.").arg(units);
}

// The write runs after the picker closed; its outcome goes to the application's
// snack bar, which outlives the picker.
QCoro::Task<void> addSelections(std::shared_ptr<orders::RoomOrderController> controller,
                                std::shared_ptr<kit::SnackBarMessenger> messenger, QString tableId,
                                QList<orders::RoomCatalogItemAdditionRequest> requests, int units)
{
    // Set before the try so that the handler can append the cause to it. Nobody awaits this task,
    // so the message is the only way its outcome reaches the user.
    QString message = QStringLiteral("Echec de l'ajout des articles.");
    try {
        orders::RoomOrderCatalogActions actions(controller);
        auto adding = actions.addCatalogItemsBatch(tableId, requests);
        const QString refusal = co_await adding;
        // An empty refusal means the batch was accepted; otherwise the refusal itself is the text
        // to show.
        message = refusal.isEmpty() ? unitsAddedText(units) : refusal;
    } catch (...) {
        // The picker is gone with its choice: say what was not added, and why.
        message += QLatin1Char(' ') + docdb::userErrorText(std::current_exception());
    }
    messenger->show(message);
}

// Follows the overlay's validator form: no value accepts the input, a text is the error to show.
std::optional<QString> validRandomPrice(const QVariant &value)
{
    if (parseRandomPrice(value.toString()))
        return std::nullopt;
    return QStringLiteral("Entrez un montant valide.");
}

QVariantMap applyCountProperties(const QString &itemName, const QString &supplementLabel, int remaining)
{
    return {{QStringLiteral("title"), QStringLiteral("Appliquer le supplement")},
            {QStringLiteral("articleLine"), QStringLiteral("Article: ") + itemName},
            {QStringLiteral("supplementLine"), QStringLiteral("Supplement: ") + supplementLabel},
            {QStringLiteral("question"),
             QStringLiteral("Choisissez sur combien d articles appliquer ce supplement (max %1).").arg(remaining)},
            {QStringLiteral("maximum"), remaining}};
}

} // namespace

CatalogSelection::CatalogSelection(RoomOrderCatalogPageModel &page) : QObject(&page), m_page(page)
{
}

// Counts units, not lines: two of one article and three of another give 5.
int CatalogSelection::pendingSelectedUnitsCount() const
{
    int units = 0;
    for (const auto &selection : m_pending)
        units += selection.quantity;
    return units;
}

bool CatalogSelection::hasPendingSelections() const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [](const auto &s) { return s.quantity > 0; });
}

QString CatalogSelection::addButtonLabel() const
{
    if (!hasPendingSelections())
        return QStringLiteral("Ajouter");
    const int units = pendingSelectedUnitsCount();
    return units < 2 ? QStringLiteral("Ajouter 1") : QStringLiteral("Ajouter %1").arg(units);
}

void CatalogSelection::pendingChanged()
{
    emit changed();
    // The cards show their quantities.
    m_page.rebuild();
}

// The mode is part of the key, so the same article can be pending both whole and by the piece,
// each with its own quantity, for example "piece::c1::i7" beside "normal::c1::i7".
QString CatalogSelection::selectionKey(const CatalogSearchEntry &entry, bool isPieceMode) const
{
    return (isPieceMode ? QStringLiteral("piece") : QStringLiteral("normal")) + QStringLiteral("::") +
           entry.category.id + QStringLiteral("::") + entry.item.id;
}

// Looks up the quantity under the current display mode only; units chosen in the other mode stay
// pending but do not show on this card. A ref the page no longer knows gives 0.
int CatalogSelection::quantityFor(const QString &ref) const
{
    const auto *entry = m_page.browsing()->entryFor(ref);
    if (!entry)
        return 0;
    const QString key = selectionKey(*entry, m_page.m_display->pieceMode());
    for (const auto &selection : m_pending)
        if (selection.key == key)
            return selection.quantity;
    return 0;
}

// The quantity replaces the pending one rather than adding to it, and zero or less removes the
// selection. An unknown ref changes nothing and signals nothing.
void CatalogSelection::setEntryQuantity(const QString &ref, int quantity)
{
    const auto *entry = m_page.browsing()->entryFor(ref);
    if (!entry)
        return;
    const QString key = selectionKey(*entry, m_page.m_display->pieceMode());
    const auto existing = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto &s) { return s.key == key; });
    if (quantity <= 0) {
        if (existing != m_pending.end())
            m_pending.erase(existing);
    } else if (existing != m_pending.end()) {
        // The price of the card last used is the one added.
        existing->entry = *entry;
        existing->quantity = quantity;
    } else {
        // The mode is stored with the selection because the user may switch the display before
        // submitting, and the price was fixed for this mode.
        m_pending.append({key, *entry, quantity, m_page.m_display->pieceMode()});
    }
    pendingChanged();
}

// Dismissing the dialog leaves the selection as it was, whereas answering 0 removes it. The ref is
// resolved again after the wait, so if its entry has gone meanwhile the answer has no effect.
QCoro::Task<void> CatalogSelection::runEditQuantity(QString ref)
{
    const auto guard = m_page.m_guard;
    const auto quantity = co_await showManualQuantityDialog(quantityFor(ref));
    if (guard.isMounted() && quantity)
        setEntryQuantity(ref, *quantity);
}

QCoro::Task<std::optional<int>> CatalogSelection::showManualQuantityDialog(int quantity)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("initialQuantity"), quantity);
    const auto overlayKind = OrderKinds::Overlay::ManualQuantity;
    const auto answer = co_await m_page.m_overlays->ask(overlayKind, properties);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toInt();
}

// True lets the caller close at once. False means the question has only been started: runClose()
// goes on by itself, and if the user chooses to add, closing comes later through closeRequested
// from submitPendingSelections().
bool CatalogSelection::requestClose()
{
    if (!hasPendingSelections())
        return true;
    runClose();
    return false;
}

QCoro::Task<void> CatalogSelection::runClose()
{
    const auto guard = m_page.m_guard;
    const auto choice = co_await confirmPendingSelectionsExit();
    if (guard.isMounted() && choice == PendingSelectionExitChoice::add)
        co_await submitPendingSelections();
}

// Offers two outcomes only, add or stay; neither throws the selection away.
QCoro::Task<PendingSelectionExitChoice> CatalogSelection::confirmPendingSelectionsExit()
{
    if (!hasPendingSelections())
        co_return PendingSelectionExitChoice::stay;
    const int units = pendingSelectedUnitsCount();
    const QString text =
        units < 2 ? QStringLiteral("Vous avez 1 article selectionne. Voulez-vous l'ajouter maintenant, ou annuler le "
                                   "retour ?")
                  : QStringLiteral("Vous avez %1 articles selectionnes. Voulez-vous les ajouter maintenant, ou annuler "
                                   "le retour ?")
                        .arg(units);
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("Selection en cours"));
    properties.insert(QStringLiteral("text"), text);
    const auto overlayKind = OrderKinds::Overlay::ConfirmExit;
    const auto answer = co_await m_page.m_overlays->ask(overlayKind, properties);
    // Dismissing the dialog counts as staying, so nothing is added without an explicit yes.
    co_return answer && answer->toBool() ? PendingSelectionExitChoice::add : PendingSelectionExitChoice::stay;
}

// Empty as long as the rules stream has no value to give. Callers must decide what that means for
// them, and both here go on as if the feature concerned were enabled.
std::optional<catalog::CatalogRules> CatalogSelection::loadedRules() const
{
    const auto rules = m_page.container()->read(catalog::catalogRulesStreamProvider);
    if (const auto *value = rules.valueOrNull())
        return *value;
    return std::nullopt;
}

// Needs both the article's flag and a non-empty supplement category; resolveMandatorySupplement()
// relies on this when it dereferences that category id. Rules not yet loaded count as enabled, so
// the supplement is asked for rather than skipped.
bool CatalogSelection::needsMandatorySupplement(const catalog::CatalogItem &item) const
{
    const auto rules = loadedRules();
    return item.requiresMandatorySupplement && item.requiredSupplementCategoryId &&
           !item.requiredSupplementCategoryId->isEmpty() && (!rules || rules->mandatorySupplementsEnabled);
}

void CatalogSelection::rememberRecentEntry(const CatalogSearchEntry &entry, bool isPieceMode)
{
    const auto holder = m_page.container()->read(recentRoomCatalogEntriesProvider);
    holder->set(withRecentEntry(holder->value(), entry, isPieceMode));
}

// True means the requests were handed over and the picker asked to close, not that the order
// accepted them; that outcome arrives later in the snack bar. On a refusal or an abandoned dialog
// the pending selections stay, so the user can try again.
QCoro::Task<bool> CatalogSelection::submitPendingSelections()
{
    const auto guard = m_page.m_guard;
    // A copy is walked because the dialogs below suspend this coroutine, and m_pending may change
    // in the meantime, which would invalidate iterators into it.
    QList<PendingCatalogSelection> selections;
    for (const auto &selection : m_pending)
        if (selection.quantity > 0)
            selections.append(selection);
    if (selections.isEmpty())
        co_return false;
    // Away from the server the order cannot change: the picker stays, its choice kept.
    if (!docdb::reachesServerNow(*m_page.container()->read(core::documentStoreProvider))) {
        m_page.container()->read(kit::snackBarMessengerProvider)->show(kServerAwayRefusal);
        co_return false;
    }
    QList<orders::RoomCatalogItemAdditionRequest> requests;
    int units = 0;
    for (const auto &selection : selections) {
        const auto built = co_await buildAdditionRequests(selection.entry, selection.isPieceMode, selection.quantity);
        if (!guard.isMounted())
            co_return units > 0;
        // One abandoned dialog stops the whole submission. Requests already built for earlier
        // selections are dropped with it, since nothing is sent before the loop ends.
        if (!built)
            co_return false;
        if (built->isEmpty())
            continue;
        rememberRecentEntry(selection.entry, selection.isPieceMode);
        requests += *built;
        // Summed from the requests because one selection can become several: three units split 2
        // and 1 between two supplements still count as 3.
        for (const auto &request : *built)
            units += int(request.quantity);
    }
    if (requests.isEmpty())
        co_return false;
    // Everything the write needs is fetched into locals while the page is still there; after
    // closeRequested no member is used again.
    const auto controller = m_page.container()->read(orders::roomOrderControllerProvider);
    const auto messenger = m_page.container()->read(kit::snackBarMessengerProvider);
    const QString tableId = m_page.m_tableId;
    // Must come before closeRequested: with nothing pending, requestClose() answers true instead
    // of asking about articles that are already on their way.
    m_pending.clear();
    pendingChanged();
    emit m_page.closeRequested();
    // Deliberately not awaited, so the picker does not wait for the write. The shared pointers and
    // copied arguments keep alive what the task uses.
    addSelections(controller, messenger, tableId, requests, units);
    co_return true;
}

// Asks for supplements first and the price second, then builds one request per supplement, or a
// single one without. No value means a dialog was abandoned or the page has gone.
QCoro::Task<std::optional<QList<orders::RoomCatalogItemAdditionRequest>>> CatalogSelection::buildAdditionRequests(
    CatalogSearchEntry entry, bool isPieceMode, int quantity)
{
    const auto guard = m_page.m_guard;
    catalog::CatalogItem item = entry.item;
    // With article constitution switched off by the rules, the requests carry the article without
    // constituents. The entry itself keeps them, as only this copy is changed.
    if (const auto rules = loadedRules(); rules && !rules->articleConstitutionEnabled)
        item = item.copyWith({.constituents = QList<catalog::CatalogItemConstituent>{}});
    const int count = quantity > 0 ? quantity : 1;
    const auto allocations = co_await resolveMandatorySupplementAllocations(item, count);
    // An empty allocation list is valid only for an article that needs no supplement, in which
    // case the single request further down covers the whole count.
    if (!guard.isMounted() || (needsMandatorySupplement(item) && (!allocations || allocations->isEmpty())))
        co_return std::nullopt;
    if (!allocations)
        co_return std::nullopt;
    double unitPrice = entry.unitPrice;
    // The price is asked once and applies to all units of the selection, whatever supplements they
    // get. It replaces the price fixed in the entry.
    if (item.priceMode == catalog::CatalogPriceMode::random) {
        const auto typed = co_await showRandomPriceDialog(entry, isPieceMode, quantity);
        if (!guard.isMounted() || !typed)
            co_return std::nullopt;
        unitPrice = *typed;
    }
    // Captures by reference, which holds because no suspension follows and the lambda does not
    // leave this coroutine.
    const auto request = [&](std::optional<orders::RoomSelectedSupplement> supplement, int n) {
        return orders::RoomCatalogItemAdditionRequest{.category = entry.category,
                                              .item = item,
                                              .unitPrice = unitPrice,
                                              .supplement = std::move(supplement),
                                              .isPieceMode = isPieceMode,
                                              .saleMode = m_page.m_saleMode,
                                              .quantity = n};
    };
    QList<orders::RoomCatalogItemAdditionRequest> requests;
    if (allocations->isEmpty()) {
        requests.append(request(std::nullopt, count));
    } else {
        // Five units allocated 3 and 2 give two requests with quantities 3 and 2 at the same unit
        // price.
        for (const auto &allocation : *allocations)
            if (allocation.quantity > 0)
                requests.append(request(allocation.supplement, allocation.quantity));
    }
    co_return requests;
}

QCoro::Task<std::optional<double>> CatalogSelection::showRandomPriceDialog(CatalogSearchEntry entry,
                                                                                     bool isPieceMode, int quantity)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("Prix a saisir - ") + entry.item.name);
    properties.insert(QStringLiteral("quantityText"),
                      QStringLiteral("Quantite selectionnee : %1").arg(quantity > 0 ? quantity : 1));
    properties.insert(QStringLiteral("fieldLabel"),
                      isPieceMode ? QStringLiteral("Montant unitaire / piece") : QStringLiteral("Montant unitaire"));
    const auto overlayKind = OrderKinds::Overlay::RandomPrice;
    const OverlayRequest::Validator validator = validRandomPrice;
    const auto answer = co_await m_page.m_overlays->ask(overlayKind, properties, validator);
    if (!answer)
        co_return std::nullopt;
    // Uses the same parser as the validator, so a text accepted in the dialog yields its price
    // here.
    co_return parseRandomPrice(answer->toString());
}

// Asks for one supplement from the article's required category. No value can mean that none is
// needed, that none is on offer, that the dialog was dismissed or that the page has gone; the
// allocation loop rules out the first by checking need beforehand.
QCoro::Task<std::optional<orders::RoomSelectedSupplement>> CatalogSelection::resolveMandatorySupplement(
    catalog::CatalogItem item)
{
    if (!needsMandatorySupplement(item))
        co_return std::nullopt;
    const auto guard = m_page.m_guard;
    const QString categoryId = *item.requiredSupplementCategoryId;
    const auto repository = m_page.container()->read(catalog::catalogRepositoryProvider);
    const auto saleMode = m_page.m_saleMode;
    // Both reads start before either is awaited, so they run side by side.
    auto categoriesRead = repository->fetchCategories();
    auto itemsRead = repository->fetchItems(categoryId);
    const auto categories = co_await std::move(categoriesRead);
    const auto articles = co_await std::move(itemsRead);
    if (!guard.isMounted())
        co_return std::nullopt;
    std::optional<catalog::CatalogCategory> category;
    for (const auto &candidate : categories)
        if (candidate.id == categoryId)
            category = candidate;
    // If the category is not found, the articles read under its id are still offered, at their
    // undivided price and without a prefix.
    const int divisor = category ? category->divisibilityQuantity : 1;
    const bool divisible = category && category->isDivisibleInSupplements;
    std::optional<QString> prefix;
    if (category && category->categoryPrefix && !category->categoryPrefix->trimmed().isEmpty())
        prefix = category->categoryPrefix->trimmed();
    QList<orders::RoomSelectedSupplement> options;
    QVariantList rows;
    for (const auto &article : articles) {
        if (!article.active || article.isDraftWithoutPrice)
            continue;
        // The supplement is priced as a share of the full article when its category is divisible:
        // 10.00 with a divisibility quantity of 4 gives 2.50. This does not depend on the picker's
        // display mode.
        double price = saleModePrice(article, saleMode);
        if (divisible && divisor > 0)
            price /= divisor;
        options.append({.categoryId = article.categoryId.isEmpty() ? categoryId : article.categoryId,
                        .itemId = article.id,
                        .name = article.name,
                        .unitPrice = price,
                        .categoryPrefix = prefix,
                        .includedInBasePrice = true});
        // Options and rows must grow together, because the dialog answers with a row index that is
        // used to pick from options. Skipped articles are therefore left out of both.
        rows.append(QVariantMap{{QStringLiteral("name"), article.name}});
    }
    if (options.isEmpty())
        co_return std::nullopt;
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("Supplément obligatoire • ") + item.name);
    properties.insert(QStringLiteral("subtitle"), QStringLiteral("Choisissez le supplément obligatoire."));
    properties.insert(QStringLiteral("options"), rows);
    const auto overlayKind = OrderKinds::Overlay::MandatorySupplement;
    const auto answer = co_await m_page.m_overlays->ask(overlayKind, properties);
    // The bounds check protects the indexing below; dismissal and an index outside the options
    // both end without a choice.
    if (!answer || answer->toInt() < 0 || answer->toInt() >= options.size())
        co_return std::nullopt;
    co_return options[answer->toInt()];
}

// Repeats the supplement question until every unit has one. For five units, choosing a first
// supplement for 3 leaves 2, and a second round covers those. An empty list means no supplement is
// needed, while no value means the user gave up or the page has gone, and the rounds already
// answered are lost.
QCoro::Task<std::optional<QList<MandatorySupplementAllocation>>>
CatalogSelection::resolveMandatorySupplementAllocations(catalog::CatalogItem item, int quantity)
{
    QList<MandatorySupplementAllocation> allocations;
    if (!needsMandatorySupplement(item))
        co_return allocations;
    const auto guard = m_page.m_guard;
    int remaining = quantity > 0 ? quantity : 1;
    while (remaining >= 1) {
        const auto supplement = co_await resolveMandatorySupplement(item);
        if (!supplement || !guard.isMounted())
            co_return std::nullopt;
        int count = 1;
        // The last remaining unit needs no question about how many.
        if (remaining > 1) {
            const auto properties = applyCountProperties(item.name, supplement->displayNameWithPrefix(), remaining);
            const auto overlayKind = OrderKinds::Overlay::ApplySupplementCount;
            const auto answer = co_await m_page.m_overlays->ask(overlayKind, properties);
            if (!guard.isMounted() || !answer || answer->toInt() < 1)
                co_return std::nullopt;
            // Capped at what remains, so the allocated counts add up to the quantity exactly. With
            // answers under 1 refused above, each round takes at least one unit and the loop ends.
            count = std::min(answer->toInt(), remaining);
        }
        allocations.append({*supplement, count});
        remaining -= count;
    }
    co_return allocations;
}

} // namespace ordering
