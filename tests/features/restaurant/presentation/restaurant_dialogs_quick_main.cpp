/*
 * Runs the restaurant dialogs' QML tests, linking in two static QML plugins and adding the
 * resource import path once the engine exists.
 */
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_RestaurantPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

class RestaurantDialogsSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine) { engine->addImportPath(QStringLiteral("qrc:/qt/qml")); }
};

QUICK_TEST_MAIN_WITH_SETUP(restaurant_dialogs, RestaurantDialogsSetup)

#include "restaurant_dialogs_quick_main.moc"
