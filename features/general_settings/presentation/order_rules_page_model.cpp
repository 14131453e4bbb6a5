/*
 * Feeds the order-rule pages with live session counters and one switch from the catalog rules.
 * Attaching the scope follows the order sessions and the rules stream, and a change in either
 * emits changed, after which the getters read the providers again. Both the switch and the load
 * state rest on shownRules(), which bridges refreshes with the last rules read. A switch change
 * saves a whole set of rules, and its new value comes back through the stream.
 */
#include "order_rules_page_model.h"

#include "core/format/french_format.h"
#include "core/widgets/kit/page_kit.h"
#include "features/catalog/application/catalog_controller_providers.h"
#include "features/catalog/application/catalog_providers.h"
#include "features/catalog/application/catalog_rules_controller.h"
#include "features/general_settings/application/order_session_counts.h"
#include "platform/state/provider_container.h"

#include <QPointer>

namespace general_settings {

namespace {

// Each counter text calls this on its own, so the page holds no count that could go stale. Before
// the scope is attached, the pointer passed on may be null.
OrderSessionCounts countsIn(state::ProviderContainer *providers)
{
    return readOrderSessionCounts(providers);
}

} // namespace

OrderRulesPageModel::~OrderRulesPageModel() = default;

void OrderRulesPageModel::scopeAttached()
{
    m_tables = followOrderSessions(*container(), [this] { emit changed(); });
    m_rules.emplace(container()->listen(catalog::catalogRulesStreamProvider, [this](const auto &) { emit changed(); }));
    emit changed();
}

QString OrderRulesPageModel::openTablesText() const
{
    return QString::number(countsIn(container()).open) + QStringLiteral(" table(s) actuellement ouvertes.");
}

QString OrderRulesPageModel::closedTablesText() const
{
    return QString::number(countsIn(container()).closed) + QStringLiteral(" table(s) deplacees vers Caisse.");
}

QString OrderRulesPageModel::pendingLinesText() const
{
    return QString::number(countsIn(container()).pending) + QStringLiteral(" ligne(s) encore a envoyer.");
}

QString OrderRulesPageModel::closedInCashText() const
{
    return QString::number(countsIn(container()).closed) + QStringLiteral(" table(s) visibles dans Caisse.");
}

QString OrderRulesPageModel::closedAmountText() const
{
    return core::formatAmount(countsIn(container()).closedAmount) + QStringLiteral(" EUR de sessions cloturees.");
}

// Reading also updates m_lastRules, which is why that field is mutable. If rules A were read and a
// refresh has no value yet, A is still returned, so the switch does not flicker. An error without
// a value clears A, and the next load then starts from nothing.
std::optional<catalog::CatalogRules> OrderRulesPageModel::shownRules() const
{
    if (!container())
        return std::nullopt;
    const auto rules = container()->read(catalog::catalogRulesStreamProvider);
    if (const auto *current = rules.valueOrNull())
        m_lastRules = *current;
    else if (rules.hasError())
        m_lastRules.reset();
    return m_lastRules;
}

LoadState OrderRulesPageModel::rulesState() const
{
    // Rules to show win over the other states, so a refresh does not send the page back to
    // Loading. Error needs a scope and a failed stream; a page without a scope stays Loading.
    if (shownRules())
        return LoadState::Value;
    return container() && container()->read(catalog::catalogRulesStreamProvider).hasError() ? LoadState::Error
                                                                                           : LoadState::Loading;
}

QString OrderRulesPageModel::rulesError() const
{
    return container() ? container()->read(catalog::catalogRulesStreamProvider).errorText() : QString();
}

bool OrderRulesPageModel::autoClose() const
{
    const auto rules = shownRules();
    // Off while no rules are known, which is also when setAutoClose() ignores the switch.
    return rules && rules->autoClosePaidOrdersToCashRegister;
}

QString OrderRulesPageModel::autoCloseSubtitle() const
{
    return autoClose() ? QStringLiteral("Active: le comportement actuel est conserve apres paiement complet.")
                       : QStringLiteral("Desactive: un ticket paye reste ouvert avec filigrane PAYE jusqu a cloture manuelle.");
}

void OrderRulesPageModel::setAutoClose(bool value)
{
    const auto shown = shownRules();
    // Passing this test also proves that a container exists, because shownRules() returns nothing
    // without one; the read below relies on it.
    if (!shown)
        return;
    // The controller receives a full set of rules, so the copy carries the other rules along
    // unchanged.
    catalog::CatalogRules copy = *shown;
    copy.autoClosePaidOrdersToCashRegister = value;
    save(container()->read(catalog::catalogRulesControllerProvider)->saveSettings(copy));
    // The switch moved by itself: bring it back to the stored value until the refresh.
    emit changed();
}

QCoro::Task<void> OrderRulesPageModel::save(QCoro::Task<core::SettingsActionResult> saving)
{
    QPointer<OrderRulesPageModel> page(this);
    QPointer<QObject> scopeObject = scope();
    const core::SettingsActionResult result = co_await saving;
    // Nothing of the page may be used after the wait unless both it and its scope still exist.
    if (!page || !scopeObject)
        co_return;
    // Success and failure both end in a message only; the rules listener is what updates the
    // switch.
    if (auto *messenger = kit::messengerOf(scopeObject))
        messenger->show(result.message);
}

} // namespace general_settings
