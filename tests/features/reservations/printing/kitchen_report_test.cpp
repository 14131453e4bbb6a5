/*
 * Follows the kitchen report from a plain list of bookings to the bytes a printer receives. The
 * bookings are first filtered, sorted and counted for one service, then a builder turns that data
 * into printer bytes and into a document of lines, and the service sends the same report through
 * the print queue to a local listener. One fixed day, one fixed print time and one shared list of
 * bookings feed the tests, because the golden files only match when nothing in the report varies
 * between runs.
 */
#include "features/reservations/data/reservations_repository.h"
#include "features/reservations/application/kitchen_print_service.h"
#include "features/reservations/application/kitchen_report_text.h"
#include "support/build_paths.h"

#include "tests/features/printing/jobs_support/print_queue_fixture.h"
#include "tests/features/printing/support/escpos_decoder.h"
#include "tests/features/printing/support/golden_file.h"

#include "support/run_task.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace reservations;
using printing::PrinterRole;
using testsupport::runTask;

namespace {

// Expected files for the raw bytes and for the document form are both looked up in this folder.
const QString kFixtures = testsupport::buildPath("ORVANEL_RESERVATIONS_FIXTURES");
const QDate reportDay(2025, 8, 5);
// Doubles as the creation time of the bookings and the start of the fake clock below, so changing
// it can alter the golden files as well as the expected counts.
const QDateTime printedAt(reportDay, QTime(11, 30), Qt::LocalTime);

// Bookings fall on the report's own day unless a test moves them, and count as planned unless
// another status is given, so a test spells out only what makes its booking special.
Reservation booking(const QString &id, QTime time, const QString &name, int guests,
                    ReservationStatus status = ReservationStatus::planned)
{
    Reservation r;
    r.id = id;
    r.customerName = name;
    r.guests = guests;
    r.status = status;
    r.reservedAt = QDateTime(reportDay, time, Qt::LocalTime);
    r.createdAt = printedAt;
    return r;
}

// Dupont at 12:30, Martin at 15:45 (still lunch, outside its hours), a dinner booking at
// 15:46 and a cancelled table at 12:00.
QList<Reservation> lunchDay()
{
    // The note has 70 characters, more than a line holds on either paper (32 or 48 columns), so it
    // cannot be printed without wrapping.
    auto dupont = booking("d", QTime(12, 30), "Dupont", 4);
    dupont.phone = "06 12 34 56 78";
    dupont.source = "WordPress";
    dupont.notes = "Allergie aux noix, table pres de la fenetre si possible merci beaucoup";
    auto martin = booking("m", QTime(15, 45), "Martin", 2);
    // Martin's origin is set in `reservationSource` while Dupont's is in `source`, so the report
    // is fed both fields.
    martin.reservationSource = "zelto_restaurants_app";
    // At 12:15 this booking would be well inside lunch hours, so only its date can keep it out of
    // the report.
    auto tomorrow = booking("t", QTime(12, 15), "Demain", 2);
    tomorrow.reservedAt = tomorrow.reservedAt.addDays(1);
    // The order is deliberately not chronological: 12:00, 15:45, 15:46, 12:30, then the next day.
    // Code that relied on the order of its input would not get through unnoticed.
    return {booking("x", QTime(12, 0), "Annule", 5, ReservationStatus::cancelled), martin,
            booking("s", QTime(15, 46), "Soir", 3), dupont, tomorrow};
}

// Gives the document a text form that can be compared and read in a diff: the paper key first,
// then one row per line with its alignment, its size padded to six characters and its text. The
// bar shows where the text starts, which keeps leading spaces visible.
QString listing(const printing::PrintableTicketDocument &document)
{
    QStringList lines{QStringLiteral("paper ") + document.paperWidthKey.value_or(QString())};
    for (const auto &line : document.lines) {
        // The text is filled in by the last `arg`, so a percent sign followed by a digit inside it
        // cannot be mistaken for a marker still to be replaced.
        lines << QStringLiteral("%1 %2 |%3")
                     .arg(line.align == printing::PrintableTicketAlign::center ? QStringLiteral("center")
                                                                                : QStringLiteral("left  "))
                     .arg(line.size.storageKey(), -6)
                     .arg(line.text);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void expectDocumentMatchesGolden(const QString &name, const QString &text)
{
    QFile file(QDir(kFixtures).filePath(name));
    // With the variable set to 1 the file is rewritten and nothing is compared, so such a run
    // passes whatever the text is. Read the changed file before keeping it.
    if (qEnvironmentVariableIntValue("ORVANEL_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return;
    }
    // A failed ASSERT leaves this helper only; the calling test carries on with its next check.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(file.readAll()).toStdString());
}

// Every text line of the report within the paper's width, and the rules as wide as it.
void expectLinesFill(const QByteArray &bytes, int columns)
{
    const auto decoded = printingtest::decodeEscPos(bytes);
    int rules = 0;
    for (const QString &entry : decoded.listing().split(QLatin1Char('\n'))) {
        if (!entry.startsWith(QStringLiteral("TEXT \"")))
            continue;
        // Strips the six characters `TEXT "` and the closing quote: an entry of 9 characters such
        // as `TEXT "AB"` leaves 9 - 7 = 2 characters.
        const QString text = entry.mid(6, entry.size() - 7);
        EXPECT_LE(text.size(), columns) << text.toStdString();
        // Only a row made entirely of one sign and exactly as wide as the paper counts as a rule.
        // A report laid out for 32 columns would pass the width check on 48-column paper, but none
        // of its rules would count and the minimum of five would fail.
        if (text == QString(columns, QLatin1Char('=')) || text == QString(columns, QLatin1Char('-')))
            ++rules;
    }
    EXPECT_GE(rules, 5);
}

} // namespace

TEST(KitchenReportText, WrapsAtSpacesWithoutCuttingWords)
{
    using kitchenreport::wrapText;
    struct Case {
        const char *text;
        int width;
        QStringList lines;
    };
    // The wrapped text is upper-cased and loses its accents. `RESERVE  A` is exactly 10 characters
    // and still fits a width of 10, while a 32-letter word at width 28 stays whole on its own line
    // and overflows. The spaces at a break are not all dropped: `12:30 ` keeps one of its two.
    // Blank input gives no line at all, not an empty one.
    const Case cases[] = {
        {"12:30  Dupont", 28, {"12:30  DUPONT"}},
        {"12:30  Jean-Christophe Delacroix-Montfort", 28, {"12:30  JEAN-CHRISTOPHE", "DELACROIX-MONTFORT"}},
        {"12:30  Abcdefghijklmnopqrstuvwxyzabcdef", 28, {"12:30 ", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF"}},
        {"   ", 32, {}},
        {"", 32, {}},
        {"Réservé  à  l'étage", 10, {"RESERVE  A", "L'ETAGE"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wrapText(QString::fromUtf8(c.text), c.width), c.lines) << c.text;
    // Month names come without accents and days without a leading zero.
    EXPECT_EQ(kitchenreport::formatLongDate(QDate(2025, 8, 5)), "5 aout 2025");
    EXPECT_EQ(kitchenreport::formatLongDate(QDate(2025, 2, 15)), "15 fevrier 2025");
}

TEST(KitchenReportData, SortsTheServiceAndLeavesCancelledTablesOut)
{
    // Dupont's 4 guests and Martin's 2 make 6 on two tables. Martin, at 15:45, belongs to lunch
    // but comes after its hours, so he is counted in the totals and again in the outside figures.
    const auto lunch = KitchenReservationReportData::build(printedAt, lunchDay(), KitchenServicePeriod::midi);
    EXPECT_EQ(lunch.serviceLabel, "Service du midi");
    EXPECT_EQ(std::tuple(lunch.tableCount, lunch.guestCount, lunch.outsideTableCount, lunch.outsideGuestCount),
              std::tuple(2, 6, 1, 2));
    EXPECT_EQ(lunch.inWindowReservations.value(0).id, "d");
    EXPECT_EQ(lunch.outsideReservations.value(0).id, "m");

    // The 15:46 booking is the only one for dinner and comes before dinner hours, hence one table
    // in total and the same one outside. Together with Martin it pins the change of service
    // between 15:45 and 15:46.
    const auto dinner = KitchenReservationReportData::build(printedAt, lunchDay(), KitchenServicePeriod::soir);
    EXPECT_EQ(std::tuple(dinner.tableCount, dinner.outsideTableCount), std::tuple(1, 1));

    // Both ends of the lunch hours are inclusive. A booking outside them is moved to the other
    // list but never lost: even the one at 00:30 still gives a table count of 1.
    const std::pair<QTime, bool> bounds[] = {{QTime(11, 0), true},  {QTime(15, 0), true},  {QTime(10, 59), false},
                                             {QTime(15, 1), false}, {QTime(0, 30), false}};
    for (const auto &[time, inside] : bounds) {
        const auto data = KitchenReservationReportData::build(printedAt, {booking("b", time, "B", 1)},
                                                              KitchenServicePeriod::midi);
        EXPECT_EQ(data.inWindowReservations.size(), inside ? 1 : 0) << time.toString().toStdString();
        EXPECT_EQ(data.tableCount, 1);
    }
    // Dinner hours run from 18:00 to 23:00, again with both ends included.
    const std::pair<QTime, bool> dinnerBounds[] = {{QTime(18, 0), true}, {QTime(23, 0), true},
                                                   {QTime(17, 59), false}, {QTime(23, 1), false}};
    for (const auto &[time, inside] : dinnerBounds) {
        const auto data = KitchenReservationReportData::build(printedAt, {booking("b", time, "B", 1)},
                                                              KitchenServicePeriod::soir);
        EXPECT_EQ(data.inWindowReservations.size(), inside ? 1 : 0) << time.toString().toStdString();
    }
}

TEST(KitchenReservationReportBuilder, LunchReportMatchesItsGoldenFiles)
{
    const KitchenReservationReportBuilder builder;
    const auto data = KitchenReservationReportData::build(printedAt, lunchDay(), KitchenServicePeriod::midi);
    const QByteArray bytes = builder.build(data, printing::PrinterPaperWidth::mm58, "", "Marie", "12 rue des Halles, 69001 Lyon", "Le Quai", "04 78 00 00 00");
    printingtest::expectMatchesGolden(kFixtures, QStringLiteral("rapport_cuisine_midi_2025-08-05"), bytes);
    EXPECT_TRUE(bytes.contains("TABLES TOTALES : 2\n"));
    EXPECT_TRUE(bytes.contains("COUVERTS TOTAUX : 6\n"));
    EXPECT_TRUE(bytes.contains("12:30  DUPONT\n"));
    // Names are printed in capitals, so the cancelled booking has to be searched for in capitals
    // too.
    EXPECT_FALSE(bytes.contains("ANNULE"));
    EXPECT_TRUE(bytes.endsWith(QByteArray::fromHex("1d564200")));

    // The document takes its paper width as a text key where the byte form takes an enum value;
    // both are built from the same data.
    const auto document = builder.buildDocument(data, "58mm", "", "Marie", "12 rue des Halles, 69001 Lyon", "Le Quai",
                                                "04 78 00 00 00");
    expectDocumentMatchesGolden(QStringLiteral("rapport_cuisine_midi_2025-08-05_document.txt"), listing(document));
    expectLinesFill(bytes, 32);

    // 80 mm paper: the lines of both forms are cut at 48, not at 58 mm's 32.
    const auto wide = builder.buildDocument(data, "80mm", "", "Marie", "12 rue des Halles, 69001 Lyon", "Le Quai",
                                            "04 78 00 00 00");
    QStringList wideTexts;
    for (const auto &line : wide.lines)
        wideTexts << line.text;
    // This line has 42 characters: it fits in 48 columns but would have been broken at 32, so
    // finding it whole proves that the wider limit was used.
    EXPECT_TRUE(wideTexts.contains("SERVICE NORMAL : 1 TABLE(S) / 4 COUVERT(S)"));
    EXPECT_TRUE(wideTexts.contains(QString(48, QLatin1Char('-'))));
    const QByteArray wideBytes = builder.build(data, printing::PrinterPaperWidth::mm80, "", "Marie",
                                               "12 rue des Halles, 69001 Lyon", "Le Quai", "04 78 00 00 00");
    EXPECT_TRUE(wideBytes.contains("SERVICE NORMAL : 1 TABLE(S) / 4 COUVERT(S)\n"));
    expectLinesFill(wideBytes, 48);

    // Nothing loaded yet and an empty service: the fall-backs and both "Aucune" lines.
    const auto empty = KitchenReservationReportData::build(printedAt, {}, KitchenServicePeriod::soir);
    // A single space counts as missing, just like an empty text. `DEMANDE PAR : UTILISATEUR
    // INCONNU` would need 33 characters, one too many for this paper, which is why the expected
    // text is split before its last word.
    const QByteArray blank = builder.build(empty, printing::PrinterPaperWidth::mm58, " ", " ", "", "", "");
    for (const char *expected : {"ORVANEL\n", "ADRESSE NON RENSEIGNEE\n", "TELEPHONE NON RENSEIGNE\n",
                                 "IMPRIMANTE : IMPRIMANTE CUISINE\n", "DEMANDE PAR : UTILISATEUR\nINCONNU\n",
                                 "AUCUNE RESERVATION POUR CE\nSERVICE.\n",
                                 "AUCUNE RESERVATION HORS PLAGE\nPOUR CE SERVICE.\n"})
        EXPECT_TRUE(blank.contains(expected)) << expected;
}

class KitchenPrintServiceTest : public printingtest::PrintQueueFixture {
protected:
    // The repository and the service share this clock and no test here advances it. The last test
    // needs that, since its two prints must fall within the same minute.
    std::shared_ptr<core::FakeClock> reportClock = std::make_shared<core::FakeClock>(printedAt);

    // Each call makes a new service and a new repository over the same device. Whatever one print
    // leaves for the next is therefore held by the device, not by the service.
    KitchenPrintService serviceFor(const printingtest::QueueDevice &device)
    {
        return KitchenPrintService({
            .reservations = repositoryFor(device),
            .printerSettings = device.settings,
            .queue = device.queue,
            .builder = std::make_shared<const KitchenReservationReportBuilder>(),
            .clock = reportClock,
        });
    }
    // Reads from the same document store that the test fills, so saved bookings are visible
    // without further wiring.
    std::shared_ptr<ReservationsRepository> repositoryFor(const printingtest::QueueDevice &device)
    {
        return std::make_shared<ReservationsRepository>(device.jobs.documents, printingtest::kRestaurantId,
                                                        std::nullopt, reportClock);
    }
};

TEST_F(KitchenPrintServiceTest, TheReportReachesTheKitchenPrinterThroughTheQueue)
{
    const auto device = makeQueueDevice();
    const KitchenReportRequest request{"Marie", "12 rue des Halles, 69001 Lyon", "Le Quai", "04 78 00 00 00",
                                       KitchenServicePeriod::midi};
    // Must run before the printer is configured: a missing kitchen printer comes back as an
    // unsuccessful result with a message, not as an exception.
    const auto refused = runTask(serviceFor(device).printManualReport(request));
    EXPECT_EQ(refused, (printing::PrinterConnectionTestResult{false, "Aucune imprimante cuisine configuree.",
                                                              std::nullopt, 0}));

    // The whole list is stored, including the cancelled and next-day bookings, so the filtering is
    // also exercised on data read back from documents.
    for (const auto &r : lunchDay()) {
        const auto path = "restaurants/" + printingtest::kRestaurantId + "/reservations/" + r.id;
        runTask(device.jobs.documents->set(path, r.toFirestore()));
    }
    printingtest::LocalPrinterListener kitchen;
    configureNetworkPrinter(device, PrinterRole::cuisine, kitchen);
    const auto result = runTask(serviceFor(device).printManualReport(request));
    EXPECT_TRUE(result.success) << result.message.toStdString();
    EXPECT_EQ(result.message, "Rapport cuisine service du midi envoye.");
    // The payload is read only after it has arrived; `value(0)` on an empty list would silently
    // give empty bytes.
    ASSERT_TRUE(kitchen.waitForPayloads(1));

    // The printer saved is named "Imprimante Cuisine", as the golden report's fall-back; its
    // paper is 80 mm wide, which the report fills.
    const QByteArray printed = kitchen.receivedPayloads().value(0);
    printingtest::expectMatchesGolden(kFixtures, QStringLiteral("rapport_cuisine_midi_2025-08-05_80mm"), printed);
    expectLinesFill(printed, 48);

    // The same report within the minute is the same job.
    EXPECT_EQ(runTask(serviceFor(device).printManualReport(request)).message, "Ticket deja imprime.");
}
