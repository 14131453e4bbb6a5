#include "customers_screens_fixture.h"
#include "support/qml_test_events.h"
#include "support/quick_test_main.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Orvanel_CustomersPlugin)
// The payment screens' cash sheets, which the collection loads by address, as in the program.
Q_IMPORT_QML_PLUGIN(Orvanel_PaymentPlugin)

// The customer screens over the fixture's models and scope.
class CustomersScreensSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        testsupport::exposeTestEvents(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        customerstest::exposeCustomerScreens(*engine->rootContext(), m_providers, *this);
    }

private:
    state::ProviderContainer m_providers;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(customers_screens, CustomersScreensSetup)

#include "customers_screens_quick_main.moc"
