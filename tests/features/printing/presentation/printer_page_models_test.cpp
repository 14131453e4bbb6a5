/*
 * Tests the models behind the printer pages (role settings, devices and printers, ticket layout,
 * print queue) and the texts they show. The first tests call the text functions on plain
 * configurations. The others give a model the manager's scope, wait until it has loaded, act on
 * it, then check its properties, the messages it queued and the rows it reported as changed.
 * Printing goes to a listener on the local machine, and the network scan uses a probe supplied by
 * the test. Saving and showing are asynchronous, so most results are awaited before they are
 * compared.
 */
#include "printer_pages_fixture.h"

#include "core/widgets/kit/page_kit.h"
#include "features/printing/application/printer_setup_providers.h"
#include "features/printing/presentation/devices_and_printers_page_model.h"
#include "features/printing/presentation/printer_page_text.h"
#include "features/printing/presentation/printer_queue_page_model.h"
#include "features/printing/presentation/printer_role_settings_page_model.h"
#include "features/printing/presentation/printer_ticket_layout_page_model.h"
#include "tests/features/printing/support/escpos_decoder.h"
#include "tests/features/printing/support/local_printer_listener.h"
#include "tests/support/row_changes.h"
#include "tests/support/wait_limit.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace printing;
using printingtest::LocalPrinterListener;

namespace {

// Fields not set here keep PrinterConfig's defaults, which is why the expected labels built from
// it say 80 mm.
PrinterConfig network(const QString &ip, int port, const QString &name = {}, bool enabled = true)
{
    PrinterConfig config;
    config.ip = ip;
    config.port = port;
    config.name = name;
    config.enabled = enabled;
    return config;
}

} // namespace

struct StatusCase {
    const char *name;
    PrinterConfig config;
    QString expected;
};

class PrinterStatusLabelTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PrinterStatusLabelTest, SummarisesTheStoredPrinter)
{
    // The second argument is the text for a printer with no address; the cases expecting
    // "description" check that it comes back unchanged, even if the printer is enabled.
    EXPECT_EQ(printerStatusLabel(GetParam().config, QStringLiteral("description")), GetParam().expected);
}

// The parts are joined with " - " in a fixed order: disabled mark, address and port, paper width,
// name, buzzer. A name made of blanks is dropped, but any other is shown untrimmed, so " Bar "
// leaves two spaces after the dash.
INSTANTIATE_TEST_SUITE_P(
    Configurations, PrinterStatusLabelTest,
    ::testing::Values(
        StatusCase{"Unconfigured", PrinterConfig{}, "description"},
        StatusCase{"EmptyIpEnabled", network("", 9100), "description"},
        StatusCase{"Enabled", network("192.168.1.50", 9100), "192.168.1.50:9100 - 80 mm"},
        StatusCase{"Disabled", network("192.168.1.50", 9100, {}, false), "Desactivee - 192.168.1.50:9100 - 80 mm"},
        StatusCase{"BlankNameLeftOut", network("10.0.0.2", 9101, "   "), "10.0.0.2:9101 - 80 mm"},
        StatusCase{"NameKeepsItsBlanks", network("10.0.0.2", 9101, " Bar "), "10.0.0.2:9101 - 80 mm -  Bar "},
        StatusCase{"WithBuzzer",
                   [] {
                       auto config = network("192.168.1.50", 9100);
                       // copyWith changes the named fields and keeps the others; the repeatCount
                       // of 2 is what appears as "x2".
                       config.buzzer = config.buzzer.copyWith({.enabled = true, .repeatCount = 2});
                       return config;
                   }(),
                   "192.168.1.50:9100 - 80 mm - Buzzer x2"},
        StatusCase{"Embedded",
                   [] {
                       // The connection type decides the label's form: with no address at all, an
                       // embedded printer is described by its model, serial and host. The model is
                       // trimmed here, unlike a network printer's name.
                       PrinterConfig config;
                       config.connectionType = PrinterConnectionType::embedded;
                       config.enabled = true;
                       config.paperWidth = PrinterPaperWidth::mm58;
                       config.detectedModel = QStringLiteral(" T2 ");
                       config.detectedSerial = QStringLiteral("S1");
                       config.hostDeviceName = QStringLiteral("Caisse 1");
                       return config;
                   }(),
                   "Imprimante integree - 58 mm - T2 - SN S1 - Hote Caisse 1"}),
    [](const auto &info) { return info.param.name; });

TEST(PrinterPageTextTest, BuzzerTextsAndCurrentConfiguration)
{
    PrinterConfig config = network("192.168.1.50", 9100, "Cuisine");
    EXPECT_EQ(attachedBuzzerSubtitle(config), "Desactive");
    // While the buzzer is off, the summary explains what it does instead of listing its settings.
    EXPECT_EQ(buzzerSummary(config.buzzer), "Declenche un signal sonore sur la sortie RJ11 apres impression.");
    // The 120 ms expected in the summary below is not set here; it is a default that copyWith
    // leaves alone.
    config.buzzer = config.buzzer.copyWith({.enabled = true, .pinMode = PrinterBuzzerPinMode::pin5, .repeatCount = 2,
                                            .pauseBetweenPulsesMs = 150});
    EXPECT_EQ(attachedBuzzerSubtitle(config), "Actif - RJ11 pin 5 - 2 impulsion(s)");
    EXPECT_EQ(buzzerSummary(config.buzzer), "Actif - RJ11 pin 5, 2 impulsion(s), 120 ms, pause 150 ms");
    EXPECT_EQ(currentConfigurationLabel(config),
              "Configuration actuelle : 192.168.1.50:9100 - 80 mm - Cuisine - Buzzer x2");
}

TEST(PrinterPageTextTest, PreviewFollowsVisibilityAndKeepsItsBlankLines)
{
    // Reduces a preview to its texts, blank lines included, so that the sizes below count every
    // line of the ticket.
    auto texts = [](const PrinterTicketLayoutConfig &layout, PrinterRole role) {
        QStringList lines;
        for (const auto &line : buildLayoutPreviewDocument(layout, role).lines)
            lines.append(line.text);
        return lines;
    };
    const auto kitchen = PrinterTicketLayoutConfig::defaultsFor(PrinterRole::cuisine);
    const QStringList all = texts(kitchen, PrinterRole::cuisine);
    ASSERT_EQ(all.size(), 18);
    EXPECT_EQ(all.mid(0, 2), (QStringList{"TABLE 4", "COMMANDE CUISINE"}));
    EXPECT_EQ(all.at(8), "1. MEZZE ROYAL");

    // Hiding the details removes three of the 18 lines, the ones named below, which leaves 15.
    // Hiding the context information removes two, which leaves 16.
    const QStringList noDetail = texts(kitchen.copyWithVisibility(TicketLayoutComponent::itemDetail, false),
                                       PrinterRole::cuisine);
    EXPECT_EQ(noDetail.size(), 15);
    EXPECT_FALSE(noDetail.contains("SANS TABOULE") || noDetail.contains("AVEC HOUMOUS") ||
                 noDetail.contains("SUPP. FROMAGE"));
    EXPECT_EQ(texts(kitchen.copyWithVisibility(TicketLayoutComponent::contextInfo, false), PrinterRole::cuisine).size(), 16);

    // Components are switched off one after another on the same copy. The two blank lines that
    // remain belong to no component, so hiding cannot remove them.
    PrinterTicketLayoutConfig hidden = kitchen;
    for (const auto component : TicketLayoutComponent::values)
        hidden = hidden.copyWithVisibility(component, false);
    EXPECT_EQ(texts(hidden, PrinterRole::bar), (QStringList{"", ""}));
    EXPECT_EQ(texts(PrinterTicketLayoutConfig::defaultsFor(PrinterRole::bar), PrinterRole::bar).mid(0, 2),
              (QStringList{"Ticket Bar", "COMMANDE BAR"}));
}

namespace {

// The fixture's clock, at which its sample jobs were dated.
const QDateTime kFixtureNow(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime);

// The jobs' model of one group of the queue page.
kit::MapRowsModel *jobsOf(const PrinterQueuePageModel &queue, int group)
{
    // The row holds the nested model as a QObject pointer, so it is cast back here. Group 0 is the
    // waiting jobs, 1 the failed ones and 2 the sent ones.
    return qobject_cast<kit::MapRowsModel *>(queue.sections()->rows().at(group).value("jobs").value<QObject *>());
}

class PrinterPageModelsTest : public ::testing::Test {
protected:
    // Returns without waiting for the data: a test that reads the model's content must first wait
    // for loading() to become false.
    template <typename Model>
    std::unique_ptr<Model> attach(std::unique_ptr<Model> model)
    {
        model->setScope(&pages.managerScope);
        return model;
    }

    std::unique_ptr<PrinterRoleSettingsPageModel> rolePage(const QString &role, const QString &title)
    {
        auto model = std::make_unique<PrinterRoleSettingsPageModel>();
        model->setRole(role);
        model->setTitle(title);
        // The scope comes after the role, so that the model knows which printer to load once it
        // has access to the providers.
        model->setScope(&pages.managerScope);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->loading(); }, testsupport::kWaitLimitMs));
        return model;
    }

    // The message on screen comes first and the queued ones follow, so last() is the newest. A
    // message that has already left the screen is no longer found.
    QStringList messages()
    {
        auto *messenger = kit::messengerOf(&pages.managerScope);
        QStringList all = messenger->queued();
        if (messenger->showing())
            all.prepend(messenger->currentMessage());
        return all;
    }
    // On a timeout the messages present are added to the failure, which shows whether another text
    // came instead. The test goes on unless the caller asserts on the result.
    bool waitForMessage(const QString &message)
    {
        const bool shown = QTest::qWaitFor([&] { return messages().contains(message); }, testsupport::kWaitLimitMs);
        if (!shown)
            ADD_FAILURE() << "messages: " << messages().join(QStringLiteral(" | ")).toStdString();
        return shown;
    }

    // gtest builds a new fixture for each test, so nothing saved by one reaches the next. The
    // models are locals of the test bodies and are destroyed before the scope they use.
    printingtest::PrinterPagesFixture pages;
};

} // namespace

TEST_F(PrinterPageModelsTest, RolePageValidatesEachActionWithItsOwnMessages)
{
    auto page = rolePage("cuisine", "Imprimante Cuisine");
    // An address made of blanks counts as missing. The three refusals are queued during the calls
    // themselves, so they are compared without waiting.
    page->connection()->setIp(QStringLiteral("  "));
    page->save();
    page->testConnection();
    page->printTest();
    EXPECT_EQ(messages(), (QStringList{"Veuillez saisir une adresse IP.", "Veuillez saisir une adresse IP avant le test.",
                                       "Veuillez saisir une adresse IP avant l'impression test."}));
    // The address is still blank, yet the message is about the buzzer: its switch is checked
    // first.
    page->testBuzzer();
    EXPECT_EQ(messages().last(), "Activez d'abord le buzzer RJ11 dans cette configuration.");

    page->connection()->setIp(QStringLiteral("192.168.1.70"));
    // Below the range, above 65535 and not a number: the three give the same message.
    for (const QString port : {"0", "70000", "abc"}) {
        page->connection()->setPortText(port);
        page->save();
        EXPECT_EQ(messages().last(), "Veuillez saisir un port valide.") << port.toStdString();
    }
    // The test ticket and the buzzer test use the draft, whose unreadable port is 9100.
    EXPECT_EQ(page->draftConfig().port, 9100);
    EXPECT_FALSE(page->busy()->saving);
    // The stored kitchen printer still equals a default one, so none of the refused saves reached
    // the settings.
    EXPECT_EQ(pages.manager.read(printerSettingsStreamProvider).value().cuisine, PrinterConfig{});
}

TEST_F(PrinterPageModelsTest, RolePageDrivesTheControllerAgainstALocalPrinter)
{
    LocalPrinterListener printer;
    auto page = rolePage("cuisine", "Imprimante Cuisine");
    // The fixture stores no kitchen printer, so there is nothing to disable and no current
    // configuration until the save at the end.
    EXPECT_FALSE(page->canDisable());
    EXPECT_EQ(page->currentConfigurationText(), "");
    page->connection()->setIp(printer.ip());
    page->connection()->setPortText(QString::number(printer.port()));

    // Each action's message is awaited before the next action starts. This fixes the order of the
    // payloads: 0 is the status request, 1 the ticket, 2 the buzzer.
    page->testConnection();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Connexion reussie vers 127.0.0.1:%1").arg(printer.port())));
    page->printTest();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Ticket de test envoye vers 127.0.0.1:%1").arg(printer.port())));
    // The message speaks for the sending side only, so the arrival at the listener is awaited
    // separately before its payloads are read.
    ASSERT_TRUE(printer.waitForPayloads(2));
    // The connection test asks for the status alone: it prints nothing.
    EXPECT_EQ(printer.receivedPayloads().at(0), QByteArray("\x1Dr\x01", 3));
    // The name on the ticket is the page's title in capitals; no printer name was typed.
    EXPECT_TRUE(printingtest::decodeEscPos(printer.receivedPayloads().at(1))
                    .listing()
                    .contains(QStringLiteral("TEXT \"NOM IMPRIMANTE : IMPRIMANTE CUISINE\"")));

    // The switch is set in the draft and not saved yet: the buzzer test works from what the form
    // shows.
    page->buzzer()->setEnabled(true);
    page->testBuzzer();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Signal buzzer envoye vers 127.0.0.1:%1.").arg(printer.port())));
    ASSERT_TRUE(printer.waitForPayloads(3));
    // ESC p counts in steps of 2 ms, so each 60 is 120 ms; the 0 selects pin 2.
    EXPECT_EQ(printingtest::decodeEscPos(printer.receivedPayloads().at(2)).listing(), "ESC p 0 60 60\n");

    page->save();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Imprimante Cuisine enregistree.")));
    // canDisable follows the stored settings, which reach the page some time after the save, hence
    // the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->canDisable(); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(page->currentConfigurationText(),
              QStringLiteral("Configuration actuelle : 127.0.0.1:%1 - 80 mm - Buzzer x1").arg(printer.port()));
}

TEST_F(PrinterPageModelsTest, FormIsLoadedOnceAndKeepsWhatTheUserTyped)
{
    auto page = rolePage("caisse", "Imprimante Caisse");
    EXPECT_EQ(page->connection()->ip(), "192.168.1.50");
    EXPECT_TRUE(page->buzzer()->enabled());
    page->connection()->setName(QStringLiteral("Caisse du bas"));

    // Saving through the repository, without the page, stands for a change made elsewhere.
    auto repository = pages.manager.read(printerSettingsRepositoryProvider);
    testsupport::runTask(repository->saveRoleConfig(network("192.168.1.99", 9100, "Autre"), PrinterRole::caisse));
    // This text follows the stored settings, so it shows that the change has reached the page.
    // Only then does it mean something that the form below kept its values.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->currentConfigurationText().contains("192.168.1.99"); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(page->connection()->ip(), "192.168.1.50");
    EXPECT_EQ(page->connection()->name(), "Caisse du bas");
}

TEST_F(PrinterPageModelsTest, ChoosingAScannedPrinterFillsTheAddressAndOnlyABlankName)
{
    LocalPrinterListener printer;
    const int port = printer.port();
    pages.manager.overrideWith(printerDiscoveryServiceProvider, [port](state::Ref &) {
        return std::make_shared<PrinterDiscoveryService>(
            nullptr, [] { return QStringList{"192.168.7.20"}; },
            [port](QString ip, int) -> QCoro::Task<bool> {
                // Every other address is refused at once, with no connection attempted, so the
                // scan does not wait on real network timeouts.
                if (ip != QStringLiteral("192.168.7.31"))
                    co_return false;
                // The one match runs the real TCP probe, but against the local listener, which is
                // declared first and so is still alive during the scan.
                auto probing = PrinterDiscoveryService::tcpProbe(std::make_shared<core::SystemTimerFactory>(),
                                                                 QStringLiteral("127.0.0.1"), port,
                                                                 PrinterDiscoveryService::connectTimeout);
                co_return co_await probing;
            });
    });
    auto page = rolePage("bar", "Imprimante Bar");
    // The stored bar printer is named "Comptoir"; the name is cleared so that the choice can fill
    // it.
    page->connection()->setName(QString());
    QSignalSpy ready(page->discovery(), &printing::PrinterDiscovery::printersReady);
    page->discovery()->scanLan();
    // wait() notices only a signal still to come, so the count is checked first in case the scan
    // has already reported.
    ASSERT_TRUE(ready.count() == 1 || ready.wait(20000));
    // The scan still counts as running after the printer is reported; choosing one is what ends
    // it.
    EXPECT_TRUE(page->discovery()->property("scanning").toBool());
    ASSERT_EQ(page->discovery()->printers().size(), 1);
    // The address field, bound to the connection part, hears of the choice made in the discovery part.
    QSignalSpy connectionChanged(page->connection(), &printing::PrinterConnectionForm::changed);
    page->discovery()->choose(0);
    EXPECT_GE(connectionChanged.count(), 1);
    EXPECT_FALSE(page->discovery()->property("scanning").toBool());
    EXPECT_EQ(page->connection()->ip(), "192.168.7.31");
    // 9100 is the port that was scanned. The listener's own port is known to the probe alone and
    // must not appear in the form.
    EXPECT_EQ(page->connection()->portText(), "9100");
    EXPECT_EQ(page->connection()->name(), "Imprimante LAN 192.168.7.31");
    EXPECT_EQ(messages().last(), "Imprimante detectee : 192.168.7.31:9100");

    page->connection()->setName(QStringLiteral("Comptoir"));
    page->discovery()->scanLan();
    // The spy keeps counting from the first scan, so the second report makes 2.
    ASSERT_TRUE(ready.count() == 2 || ready.wait(20000));
    page->discovery()->choose(0);
    // The name was not blank this time, so the same choice leaves it as typed.
    EXPECT_EQ(page->connection()->name(), "Comptoir");
}

TEST_F(PrinterPageModelsTest, EmbeddedDetectionFindsNothingOnThisSystem)
{
    auto page = rolePage("bar", "Imprimante Bar");
    page->discovery()->detectEmbedded();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Aucune imprimante integree detectee sur cet appareil.")));
    // The flag must fall back even if nothing was found, or the page would stay in its detecting
    // state.
    EXPECT_FALSE(page->discovery()->property("detecting").toBool());
}

TEST_F(PrinterPageModelsTest, DevicesPageSummariesAndLayoutDraft)
{
    auto devices = attach(std::make_unique<DevicesAndPrintersPageModel>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !devices->loading(); }, testsupport::kWaitLimitMs));
    EXPECT_TRUE(devices->canManage());
    // The tiles come in the order cash, bar, kitchen. The kitchen has no address, so its tile
    // shows the role's description instead of a summary.
    const QList<QVariantMap> &tiles = devices->printerTiles()->rows();
    EXPECT_EQ(tiles.at(0).value("subtitle"), "192.168.1.50:9100 - 80 mm - Buzzer x2");
    EXPECT_EQ(tiles.at(1).value("subtitle"), "Desactivee - 192.168.1.60:9100 - 58 mm - Comptoir");
    EXPECT_EQ(tiles.at(2).value("subtitle"), "Bons cuisine et impressions de preparation.");
    EXPECT_EQ(tiles.at(2).value("pageSubtitle"), "Configuration de imprimante cuisine.");
    EXPECT_EQ(devices->buzzerTiles()->rows().at(0).value("subtitle"), "Actif - RJ11 pin 2 - 2 impulsion(s)");
    EXPECT_EQ(devices->buzzerTiles()->rows().at(2).value("subtitle"), "Desactive");
    // A printer saved elsewhere redraws its tile alone.
    QSignalSpy tileChanges(devices->printerTiles(), &QAbstractItemModel::dataChanged);
    // The change goes through another page's model and reaches this one by way of the stored
    // settings.
    auto kitchen = rolePage("cuisine", "Imprimante Cuisine");
    kitchen->connection()->setIp(QStringLiteral("192.168.1.80"));
    kitchen->save();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return devices->printerTiles()->rows().at(2).value("subtitle").toString().startsWith("192.168.1.80"); },
        5000));
    ASSERT_GE(tileChanges.count(), 1);
    // The first argument of dataChanged is the top-left index, whose row must be the kitchen's.
    EXPECT_EQ(tileChanges.last().at(0).toModelIndex().row(), 2);

    auto layout = std::make_unique<PrinterTicketLayoutPageModel>();
    // The role has to be set before the scope, so this model does not go through attach().
    layout->setRole(QStringLiteral("bar"));
    layout->setScope(&pages.managerScope);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layout->loading(); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(layout->paperWidthPx(), 260);
    QSignalSpy componentChanges(layout->components(), &QAbstractItemModel::dataChanged);
    // Component 7 is the item detail: its three lines leave the preview, 18 - 3 = 15, and the
    // stored layout is checked for that component after the save.
    layout->setComponentVisible(7, false);
    EXPECT_EQ(layout->previewLines().size(), 15);
    EXPECT_FALSE(layout->components()->rows().at(7).value("visible").toBool());
    // Only the switched component's row redraws.
    ASSERT_EQ(componentChanges.count(), 1);
    EXPECT_EQ(componentChanges.first().at(0).toModelIndex().row(), 7);
    layout->save();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Ticket Bar enregistre.")));
    // The message does not show that the new layout has come back through the settings stream, so
    // that is awaited as well.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto stored = pages.manager.read(printerSettingsStreamProvider);
            return stored.hasValue() && !stored.value().barLayout.isVisible(TicketLayoutComponent::itemDetail);
        },
        5000));
    // Brings the draft back to the default layout, with the details visible and all 18 lines in
    // the preview.
    layout->reset();
    EXPECT_EQ(layout->previewLines().size(), 18);
}

TEST_F(PrinterPageModelsTest, QueuePageGroupsTheJobs)
{
    auto queue = attach(std::make_unique<PrinterQueuePageModel>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue->loading(); }, testsupport::kWaitLimitMs));
    EXPECT_EQ(queue->pendingCount(), 1);
    EXPECT_EQ(queue->failedCount(), 1);
    EXPECT_EQ(queue->sentCount(), 1);
    EXPECT_TRUE(queue->canRetryAll());
    // The groups come in the order waiting, failed, sent, and each title carries its number of
    // jobs.
    const QVariantMap failed = queue->sections()->rows().at(1);
    EXPECT_EQ(failed.value("title"), "Echecs (1)");
    const QVariantMap job = jobsOf(*queue, 1)->rows().at(0);
    EXPECT_EQ(job.value("subtitle"), "Table 4 - Echecs");
    // The sample job stores this message with blanks at both ends; the page trims it.
    EXPECT_EQ(job.value("lastMessage"), "Connexion refusee par l'imprimante");
    EXPECT_EQ(job.value("facts").toList().size(), 4);
    EXPECT_FALSE(queue->sections()->rows().at(2).value("canRetry").toBool());

    // Overriding again replaces the value while the model listens, so the page empties without
    // being rebuilt. The groups stay, with 0 in their titles.
    pages.manager.overrideWithValue(printerQueuedJobsProvider, QList<PrinterQueuedJob>{});
    EXPECT_TRUE(QTest::qWaitFor([&] { return queue->empty(); }, testsupport::kWaitLimitMs));
    EXPECT_FALSE(queue->canRetryAll());
    EXPECT_FALSE(queue->canClearSent());
    EXPECT_EQ(queue->sections()->rows().at(0).value("title"), "En attente (0)");
}

// A changed job redraws its own tile; a job moving to another group leaves one list and
// enters the other, and only those two groups' titles change. Nothing is reset.
TEST_F(PrinterPageModelsTest, QueueChangesReachTheTilesTheyTouchOnly)
{
    auto queue = attach(std::make_unique<PrinterQueuePageModel>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !queue->loading(); }, testsupport::kWaitLimitMs));
    ASSERT_EQ(queue->sections()->rowCount(), 3);
    // The recorders are attached after loading and before the first change, so they hold nothing
    // of the initial fill.
    testsupport::RowChanges groups(*queue->sections());
    testsupport::RowChanges waiting(*jobsOf(*queue, 0));
    testsupport::RowChanges failed(*jobsOf(*queue, 1));
    testsupport::RowChanges sent(*jobsOf(*queue, 2));
    // The jobs are rebuilt with the fixture's own time, so they equal those on the page. Another
    // time would change the dates of every job and so touch every tile.
    QList<PrinterQueuedJob> jobs = printingtest::PrinterPagesFixture::sampleJobs(kFixtureNow);

    // The index follows the order of sampleJobs: 0 is the waiting job, 1 the failed one, 2 the
    // sent one.
    jobs[1].attempts = 3;
    jobs[1].lastMessage = QStringLiteral("Papier absent");
    pages.manager.overrideWithValue(printerQueuedJobsProvider, jobs);
    // An entry names the row, then the fields that changed: the number of attempts is part of the
    // facts.
    EXPECT_EQ(failed.awaitChanges(), QStringList{"job-failed:facts,lastMessage"});
    EXPECT_EQ(groups.takeChanges(), QStringList{});
    EXPECT_EQ(failed.reshapes() + groups.reshapes(), 0);

    // Changing the status alone moves the job: the waiting group goes from 1 to 0 and the failed
    // one from 1 to 2.
    jobs[0].status = PrinterQueuedJobStatus::failed;
    pages.manager.overrideWithValue(printerQueuedJobsProvider, jobs);
    EXPECT_EQ(groups.awaitChanges(), (QStringList{"En attente:title,jobCount", "Echecs:title,jobCount"}));
    EXPECT_EQ(groups.reshapes(), 0);
    // One reshape on each side: a row removed from the waiting list and a row inserted in the
    // failed one.
    EXPECT_EQ(waiting.reshapes(), 1);
    EXPECT_EQ(failed.reshapes(), 1);
    // job-failed only moves down a row, which must not count as a change of its content.
    EXPECT_EQ(failed.takeChanges(), QStringList{});
    EXPECT_EQ(jobsOf(*queue, 1)->rows().at(0).value("id"), "job-waiting");
    EXPECT_EQ(sent.takeChanges(), QStringList{});
    EXPECT_EQ(sent.reshapes(), 0);
}

TEST_F(PrinterPageModelsTest, QueueActionsAnswerWithTheirMessages)
{
    auto queue = attach(std::make_unique<PrinterQueuePageModel>());
    // The sample jobs exist only in the overridden list provider and are not written to the store.
    // The action works on the queue itself, so it finds no sent ticket although the page lists
    // one.
    queue->clearSent();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Aucun ticket envoye a supprimer.")));
    queue->deleteJob(QStringLiteral("job-sent"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Ticket retire de la file d'impression.")));
    queue->retryAll();
    EXPECT_TRUE(waitForMessage(QStringLiteral("La file d'impression a ete reessayee.")));
}
