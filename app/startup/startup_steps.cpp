/*
 * Builds the list of start-up steps as closures over the plug-in registry and the services to
 * fill. Nothing runs while the list is made: each plug-in is looked up when its step is called, so
 * a missing one fails that step, under its label. The local store is handed over through the
 * services.
 */
#include "app/startup/startup_steps.h"

#include "platform/kvstore/sqlite_key_value_store.h"
#include "platform/plugins/plugin_registry.h"

#include <QDebug>
#include <QDir>
#include <QLocale>

#include <stdexcept>

namespace app {
namespace {

QCoro::Task<void> openLocalStore(QString dataDir, StartupServices *services)
{
    // Also succeeds when the folder already exists. The store below is made only once the folder
    // is there.
    if (!QDir().mkpath(dataDir))
        throw std::runtime_error(("Dossier des donnees locales impossible a creer: " + dataDir).toStdString());
    services->keyValueStore = std::make_shared<kvstore::SqliteKeyValueStore>(dataDir);
    co_return;
}

QCoro::Task<void> useFrenchLocale()
{
    // From here on a default-constructed QLocale is French and writes 1.5 as "1,5".
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    co_return;
}

// The options are taken by value, so they live in the coroutine until it passes them on.
QCoro::Task<void> initializeDatabase(plugins::DatabasePlugin *database, plugins::CloudOptions options)
{
    co_await database->initializeApp(std::move(options));
}

QCoro::Task<void> configureFirestore(plugins::DatabasePlugin *database)
{
    co_await database->configureSettings(plugins::DatabaseSettings{.persistenceEnabled = true});
}

QCoro::Task<void> activateFirebaseAppCheck()
{
    qDebug().noquote() << "Firebase App Check disabled (APP_CHECK_ENABLED=false).";
    co_return;
}

// Turns a null plug-in into an exception naming its kind, so the steps can work with references.
template <typename Plugin>
Plugin &required(Plugin *plugin, const char *kind)
{
    if (!plugin)
        throw std::runtime_error(std::string("plug-in missing: ") + kind);
    return *plugin;
}

} // namespace

QList<StartupStep> makeStartupSteps(plugins::PluginRegistry &registry, StartupServices &services)
{
    plugins::PluginRegistry *plugins = &registry;
    StartupServices *made = &services;
    return {
        {QStringLiteral("Local store"),
         [plugins, made] { return openLocalStore(required(plugins->core(), "core").dataDir(), made); }},
        {QStringLiteral("French locale"), [] { return useFrenchLocale(); }},
        {QStringLiteral("Base de donnees"),
         [plugins] {
             return initializeDatabase(&required(plugins->database(), "database"),
                                       required(plugins->core(), "core").options());
         }},
        {QStringLiteral("Reglages de la base de donnees"),
         [plugins] { return configureFirestore(&required(plugins->database(), "database")); }},
        {QStringLiteral("Controle de l'application"), [] { return activateFirebaseAppCheck(); }},
    };
}

} // namespace app
