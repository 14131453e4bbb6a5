#include "agenda_page_fixture.h"
#include "support/qml_test_events.h"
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
        testsupport::exposeTestEvents(engine);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_fixture = std::make_unique<reservationstest::AgendaPageFixture>();
        engine->rootContext()->setContextProperty(QStringLiteral("agendaScope"), &m_fixture->scope);
        m_staff = std::make_unique<reservationstest::AgendaPageFixture>(false);
        engine->rootContext()->setContextProperty(QStringLiteral("staffScope"), &m_staff->scope);
        engine->rootContext()->setContextProperty(QStringLiteral("popups"), this);
    }

public:
    // The popup (sheet, dialog) an opener made as its own child and opened, the latest first:
    // QML lists an item's children and data, not the popups made with createObject(item).
    Q_INVOKABLE QObject *openedPopupOf(QObject *owner) const
    {
        if (!owner)
            return nullptr;
        const QList<QObject *> children = owner->findChildren<QObject *>();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            if ((*it)->inherits("QQuickPopup") && (*it)->property("opened").toBool())
                return *it;
        return nullptr;
    }

private:
    std::unique_ptr<reservationstest::AgendaPageFixture> m_fixture;
    // Without the right to manage the reservation settings.
    std::unique_ptr<reservationstest::AgendaPageFixture> m_staff;
};

ORVANEL_QUICK_TEST_MAIN_WITH_SETUP(reservations_pages, AgendaSetup)

#include "agenda_quick_main.moc"
