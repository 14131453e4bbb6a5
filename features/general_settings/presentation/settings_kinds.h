#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace general_settings {

// The kinds the settings pages give their views.
namespace SettingsKinds {
Q_NAMESPACE
QML_ELEMENT

// Where a read the page shows stands: the view shows a wait, the error or the value.
enum class LoadState { Loading, Error, Value };
Q_ENUM_NS(LoadState)

// The rule hubs: the point-of-sale rules (two blocks), order taking (three tabs), the catalog's pages.
enum class RuleHub { None, Rules, OrderRules, CatalogRules };
Q_ENUM_NS(RuleHub)

} // namespace SettingsKinds

using LoadState = SettingsKinds::LoadState;
using RuleHub = SettingsKinds::RuleHub;

} // namespace general_settings
