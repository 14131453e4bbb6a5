/*
 * Turns the printer settings into rows for one page: a printer tile and a buzzer tile per role,
 * plus fixed entries for the ticket layouts. Free functions build the rows from a PrinterSettings
 * value, and the model hands them to its MapRowsModel members. The layout rows are set once in the
 * constructor. The other two lists are rebuilt whenever a followed provider reports a change, and
 * changed() then makes readers fetch the access, loading and error properties again.
 */
#include "devices_and_printers_page_model.h"

#include "printer_page_text.h"

#include "features/auth/application/auth_providers.h"

#include <QVariantMap>

namespace printing {

namespace {

// The switch has no default, so a role added later gets the empty string from the last return
// until a case is written here. roleIcon() works the same way.
QString roleDescription(PrinterRole role)
{
    switch (role) {
    case PrinterRole::caisse: return QStringLiteral("Ticket client, recus et impression de caisse.");
    case PrinterRole::bar: return QStringLiteral("Bons de preparation ou tickets bar.");
    case PrinterRole::cuisine: return QStringLiteral("Bons cuisine et impressions de preparation.");
    }
    return {};
}

QString roleIcon(PrinterRole role)
{
    switch (role) {
    case PrinterRole::caisse: return QStringLiteral("\U0001F4B6");
    case PrinterRole::bar: return QStringLiteral("\U0001F378");
    case PrinterRole::cuisine: return QStringLiteral("\U0001F372");
    }
    return {};
}

QString rolePageSubtitle(PrinterRole role)
{
    return QStringLiteral("Configuration de ") + role.label().toLower() + QLatin1Char('.');
}

// One tile per role, in the order of PrinterRole::values. The storage value serves as both id and
// role, and the id is not among the fields declared in the constructor. A role without connection
// details shows its description in place of a summary.
QVariantList printerTilesOf(const PrinterSettings &current)
{
    QVariantList tiles;
    for (const PrinterRole role : PrinterRole::values) {
        tiles.append(QVariantMap{
            {QStringLiteral("id"), role.storageValue()},
            {QStringLiteral("role"), role.storageValue()},
            {QStringLiteral("icon"), roleIcon(role)},
            {QStringLiteral("title"), role.label()},
            {QStringLiteral("subtitle"), printerStatusLabel(current.configFor(role), roleDescription(role))},
            {QStringLiteral("pageSubtitle"), rolePageSubtitle(role)},
        });
    }
    return tiles;
}

QVariantList buzzerTilesOf(const PrinterSettings &current)
{
    QVariantList tiles;
    for (const PrinterRole role : PrinterRole::values) {
        tiles.append(QVariantMap{
            {QStringLiteral("id"), role.storageValue()},
            {QStringLiteral("role"), role.storageValue()},
            {QStringLiteral("title"), role.label() + QStringLiteral(" - Buzzer")},
            {QStringLiteral("subtitle"), attachedBuzzerSubtitle(current.configFor(role))},
            {QStringLiteral("pageTitle"), role.label()},
            {QStringLiteral("pageSubtitle"), rolePageSubtitle(role)},
        });
    }
    return tiles;
}

// Takes no settings, so these rows stay the same for the model's whole life. The roles are written
// out by hand instead of looped over: a new role needs its own entry here to appear.
QVariantList layoutEntriesOf()
{
    const auto entry = [](PrinterRole role, const QString &subtitle, const QString &pageSubtitle) {
        return QVariantMap{
            {QStringLiteral("id"), role.storageValue()},
            {QStringLiteral("role"), role.storageValue()},
            {QStringLiteral("title"), role.ticketTitle()},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("pageTitle"), QStringLiteral("Mise en page - ") + role.ticketTitle()},
            {QStringLiteral("pageSubtitle"), pageSubtitle},
        };
    };
    return {
        entry(PrinterRole::caisse, QStringLiteral("Totaux, sous-titres et lisibilite du ticket client."),
              QStringLiteral("Reglez la taille des sections imprimees sur la note caisse.")),
        entry(PrinterRole::bar, QStringLiteral("Reglage du rendu des bons et tickets bar."),
              QStringLiteral("Reglez la taille des sections imprimees pour le bar.")),
        entry(PrinterRole::cuisine, QStringLiteral("Reglage du rendu des tickets de production cuisine."),
              QStringLiteral("Reglez la taille des informations critiques sur les tickets cuisine.")),
    };
}

} // namespace

// Runs from the base's scopeAttached(), when follow() has a container to listen on. Without this,
// a change of the access right alone would not announce a new canManage.
void DevicesAndPrintersPageModel::watchProviders()
{
    follow(auth::canManagePrintersProvider);
}

// False as long as there is no container, so access is refused until the provider can be read.
bool DevicesAndPrintersPageModel::canManage() const
{
    return container() && container()->read(auth::canManagePrintersProvider);
}

bool DevicesAndPrintersPageModel::loading() const
{
    return settingsLoading();
}

QString DevicesAndPrintersPageModel::errorText() const
{
    const QString error = settingsError();
    return error.isEmpty() ? QString() : QStringLiteral("Erreur de chargement des imprimantes : ") + error;
}

// The names given to each rows model must match the keys of the maps built above.
DevicesAndPrintersPageModel::DevicesAndPrintersPageModel(QObject *parent)
    : PrinterPageModel(parent), m_printerTiles({"role", "icon", "title", "subtitle", "pageSubtitle"}),
      m_buzzerTiles({"role", "title", "subtitle", "pageTitle", "pageSubtitle"}),
      m_layoutEntries({"role", "title", "subtitle", "pageTitle", "pageSubtitle"})
{
    m_layoutEntries.setRows(layoutEntriesOf());
}

// Also runs when only the access right changed. Missing settings, while loading or on an error,
// become empty ones so that each role keeps its tiles. The rows are replaced before changed() goes
// out, so a reader reacting to it finds the new ones.
void DevicesAndPrintersPageModel::providersChanged()
{
    const PrinterSettings current = settings().value_or(PrinterSettings::empty());
    m_printerTiles.setRows(printerTilesOf(current));
    m_buzzerTiles.setRows(buzzerTilesOf(current));
    emit changed();
}

} // namespace printing
