// Renders the order screens over a seeded store into PNG files:
//   xvfb-run -a order_screenshots <output folder>
#include "support/screenshot_display.h"
#include "order_screens_world.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

Q_IMPORT_QML_PLUGIN(Orvanel_OrderingPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_KitPlugin)
Q_IMPORT_QML_PLUGIN(Orvanel_ThemePlugin)

namespace {

// One picture to take. The list in main fills these fields by position, so their order matters and
// a new field belongs at the end. A shot gives either fixed QML or makeQml, and the other hooks
// are optional.
struct Shot {
    QString file;
    QString qml;
    // Also a shot with the page's line list scrolled to its end.
    bool scrolledToo = false;
    // Made afresh for each width: the QML, and what happens once it is on screen.
    std::function<QString()> makeQml = {};
    std::function<void()> then = {};
    // A tap on the page once it is on screen (its result is in the shot).
    std::function<void(QQuickItem *page)> act = {};
};

// Shows one shot in its own window and saves it, at a fixed height of 720. The hooks run in the
// order makeQml, then, act, each of the last two followed by a second of waiting so its effect is
// in the picture. Returns false if the QML cannot be created or a picture cannot be saved.
bool render(QQmlEngine &engine, const Shot &shot, int width, const QString &folder)
{
    QQuickWindow window;
    window.resize(width, 720);
    QQmlComponent component(&engine);
    // makeQml is called here, once for each width, and wins over the fixed text. The URL only
    // gives the inline text a base address and a name in error messages.
    component.setData((shot.makeQml ? shot.makeQml() : shot.qml).toUtf8(), QUrl(QStringLiteral("qrc:/shot.qml")));
    // Null when the QML has errors, and also when its root is not an Item.
    auto *item = qobject_cast<QQuickItem *>(component.create(engine.rootContext()));
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return false;
    }
    // A bare item is not shown by itself: it needs a place in the window's content, and its size
    // must be set because a visual parent does not resize it.
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(width, 720));
    window.show();
    // The providers deliver, the lists lay out, the overlays open.
    QTest::qWait(1500);
    if (shot.then) {
        shot.then();
        QTest::qWait(1000);
    }
    if (shot.act) {
        shot.act(item);
        QTest::qWait(1000);
    }
    // For example, order_page_table at width 1280 becomes order_page_table_1280.png, and its
    // scrolled picture order_page_table_1280_end.png.
    const QString stem = folder + QStringLiteral("/") + shot.file + QStringLiteral("_%1").arg(width);
    bool saved = window.grabWindow().save(stem + QStringLiteral(".png"));
    if (shot.scrolledToo) {
        // On a page without a sectionList nothing scrolls, and the second picture repeats the
        // first view.
        if (auto *list = item->findChild<QQuickItem *>(QStringLiteral("sectionList")))
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTest::qWait(500);
        // The save stands before "&& saved", so the second file is written even if the first one
        // failed.
        saved = window.grabWindow().save(stem + QStringLiteral("_end.png")) && saved;
    }
    // The caller owns what create() returns, and setParentItem sets only the visual parent, so the
    // item is deleted by hand before the window goes.
    delete item;
    return saved;
}

// Closes the table on the given device once that device lists it.
void closeTable(const std::shared_ptr<orders::RoomOrderController> &device, const QString &tableId)
{
    // A device on its own store may not have read a new table yet. qWaitFor runs the event loop
    // while it checks, by default for up to five seconds; a timeout is reported and the closing is
    // tried all the same.
    const bool listed = QTest::qWaitFor([&] {
        for (const auto &table : device->tables())
            if (table.id == tableId)
                return true;
        return false;
    });
    if (!listed)
        std::fprintf(stderr, "%s: not listed on the closing device\n", qPrintable(tableId));
    // The text that closing returns goes to the log, so a refusal can be read next to the
    // pictures.
    const QString said = testsupport::runTask(orders::SessionLifecycleActions(device).closeTable(tableId));
    std::fprintf(stderr, "%s\n", qPrintable(said));
}

} // namespace

// Returns 0 when all pictures were saved, 1 when at least one shot failed, and 2 when the display
// or the output folder argument is not there.
int main(int argc, char **argv)
{
    // Comes before QGuiApplication, which settles on its display platform when it is constructed.
    if (!testsupport::prepareScreenshotDisplay("order_screenshots"))
        return 2;
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: order_screenshots <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Declared before the engine and so destroyed after it; the QML context points into this
    // object.
    orderstest::OrderScreensWorld world;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.rootContext()->setContextProperty(QStringLiteral("testScope"), &world.scope);
    // The sheet shots ask this object for their request from a 50 ms timer, well inside the 1500
    // ms that render waits before taking the picture.
    orderstest::OverlayRequests requests;
    engine.rootContext()->setContextProperty(QStringLiteral("overlayRequests"), &requests);
    // Carries the id of the new table from makeQml to the step that closes it. Both lambdas hold
    // it by reference, so it must outlive the list of shots.
    QString closing;
    const QString header = QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Orvanel.Ordering\n");
    // The shots share one world and run in this order, so what one changes is seen by those after
    // it. That is why the failed ticket is drawn untouched before the shot that taps the button to
    // retry it.
    const QList<Shot> shots{
        {QStringLiteral("order_page_table"),
         header + QStringLiteral("RoomOrderPage { scope: testScope; tableId: \"%1\" }").arg(world.busyTableId), true},
        {QStringLiteral("order_page_takeaway"),
         header + QStringLiteral("RoomOrderPage { scope: testScope; tableId: \"%1\" }").arg(world.takeawayId), true},
        // A table closed on this device while its page is open: the page leaves for the
        // screen it was opened from (here a plain stand-in for the room).
        {QStringLiteral("order_page_closed_here"), {}, false,
         [&] {
             // Each width needs a new table, as the one of the previous width has been closed by
             // then.
             closing = testsupport::runTask(world.controller->addTable()).state.id;
             return header + QStringLiteral("StackView {\n"
                                            "Component { id: orderPage; RoomOrderPage { scope: testScope; tableId: \"%1\" } }\n"
                                            "initialItem: Page { Label { anchors.centerIn: parent; text: \"Salle\" } }\n"
                                            "Component.onCompleted: push(orderPage) }")
                                 .arg(closing);
         },
         [&] { closeTable(world.controller, closing); }},
        // A table another device closed while its page is open here.
        {QStringLiteral("order_page_closed_elsewhere"), {}, false,
         [&] {
             closing = testsupport::runTask(world.controller->addTable()).state.id;
             // Opens the second device before the page is shown, so it can start reading the
             // orders while the page settles.
             world.otherDevice();
             return header + QStringLiteral("RoomOrderPage { scope: testScope; tableId: \"%1\" }").arg(closing);
         },
         [&] { closeTable(world.otherDevice(), closing); }},
        // A failed kitchen ticket: the send button reads "Impression a retenter" and retries it.
        {QStringLiteral("order_page_failed_print"),
         header + QStringLiteral("RoomOrderPage { scope: testScope; tableId: \"%1\" }").arg(world.retryTableId)},
        {QStringLiteral("order_page_failed_print_retried"),
         header + QStringLiteral("RoomOrderPage { scope: testScope; tableId: \"%1\" }").arg(world.retryTableId), false,
         {}, {},
         [](QQuickItem *page) {
             // Emits the button's clicked signal by name, without a pointer event. If no
             // sendButton is found, the page is pictured unchanged.
             if (auto *send = page->findChild<QQuickItem *>(QStringLiteral("sendButton")))
                 QMetaObject::invokeMethod(send, "clicked");
         }},
        {QStringLiteral("catalog_picker"),
         header + QStringLiteral("RoomOrderCatalogPage { scope: testScope; tableId: \"%1\"; tableLabel: \"Table 1\" }")
                      .arg(world.tableId)},
        {QStringLiteral("covers_sheet"),
         header + QStringLiteral("Item { CoversSheet { id: sheet }\n"
                                 "Timer { running: true; interval: 50; onTriggered: { sheet.request = overlayRequests.make(\"covers\", { covers: 4 }); sheet.open() } } }")},
        {QStringLiteral("mandatory_supplement_sheet"),
         header + QStringLiteral("Item { ChoiceSheet { id: sheet }\n"
                                 "Timer { running: true; interval: 50; onTriggered: { sheet.request = overlayRequests.make("
                                 "\"mandatorySupplement\", { title: \"Supplément obligatoire • Calzone\", "
                                 "subtitle: \"Choisissez le supplément obligatoire.\", "
                                 "options: [{ name: \"Sauce douce\" }, { name: \"Sauce piquante\" }] }); sheet.open() } } }")},
        {QStringLiteral("supplements_sheet"),
         header + QStringLiteral("Item { ManageSupplementsSheet { id: sheet }\n"
                                 "Timer { running: true; interval: 50; onTriggered: { sheet.request = "
                                 "overlayRequests.makeSupplementsRequest(); sheet.open() } } }")},
    };
    // render stands first in the "&&", so one failed shot does not stop the rest. Ten shots at two
    // widths make 20 renders, and the two scrolled ones add a picture at each width: 24 files in
    // all.
    bool ok = true;
    for (const auto &shot : shots)
        for (const int width : {1280, 700})
            ok = render(engine, shot, width, folder) && ok;
    world.controller->dispose();
    return ok ? 0 : 1;
}
