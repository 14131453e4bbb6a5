#include "agenda_page_fixture.h"
#include "support/quick_test_main.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <ctime>

Q_IMPORT_QML_PLUGIN(Orvanel_ReservationsPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

class AgendaSetup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        testsupport::QmlWarningCounter::install(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_fixture = std::make_unique<reservationstest::AgendaPageFixture>();
        engine->rootContext()->setContextProperty(QStringLiteral("agendaScope"), &m_fixture->scope);
        m_staff = std::make_unique<reservationstest::AgendaPageFixture>(false);
        engine->rootContext()->setContextProperty(QStringLiteral("staffScope"), &m_staff->scope);
    }

private:
    std::unique_ptr<reservationstest::AgendaPageFixture> m_fixture;
    // Without the right to manage the reservation settings.
    std::unique_ptr<reservationstest::AgendaPageFixture> m_staff;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(reservations_pages, AgendaSetup)

#include "agenda_quick_main.moc"
