/*
 * Builds printer test tickets for two paper widths and checks what a printer would be told to
 * print. The ticket helper fixes every input, the clock included, so that its bytes are the same
 * on each run and can be held against stored files. The other tests look for whole TEXT entries in
 * the decoded listing, which works because the decoder gives each run of printable bytes one entry
 * of its own.
 */
#include "features/printing/application/printer_test_ticket_builder.h"
#include "support/build_paths.h"

#include "support/fake_clock.h"
#include "tests/features/printing/support/escpos_decoder.h"
#include "tests/features/printing/support/golden_file.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

// Day, month, hour and minute of the default moment all have one digit, so a change in zero
// padding shows wherever the ticket prints them.
QByteArray ticket(PrinterPaperWidth width, const QString &printerName = QStringLiteral("Cuisine principale"),
                  const QDateTime &at = QDateTime(QDate(2026, 1, 9), QTime(7, 5), Qt::LocalTime))
{
    const PrinterTestTicketBuilder builder(std::make_shared<core::FakeClock>(at));
    // The decoder takes only bytes 0x20 to 0x7E as text, so an accent left in the stream would
    // stop decoding and fail the golden check.
    return builder.build(QStringLiteral("192.168.1.50"), width, 9100, printerName, QStringLiteral("Imprimante Cuisine"),
                         QStringLiteral("Chef de cuisine"), QStringLiteral("Élodie Marchand"),
                         QStringLiteral("Crêperie Été"));
}

} // namespace

TEST(PrinterTestTicketTest, MatchesTheGoldenTicketOnBothPaperWidths)
{
    printingtest::expectMatchesGolden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES"), QStringLiteral("test_ticket_58mm"),
                                      ticket(PrinterPaperWidth::mm58));
    printingtest::expectMatchesGolden(testsupport::buildPath("ORVANEL_PRINTING_FIXTURES"), QStringLiteral("test_ticket_80mm"),
                                      ticket(PrinterPaperWidth::mm80));
}

TEST(PrinterTestTicketTest, RuleSpansTheNormalLineOfThePaper)
{
    const QString narrow = printingtest::decodeEscPos(ticket(PrinterPaperWidth::mm58)).listing();
    const QString wide = printingtest::decodeEscPos(ticket(PrinterPaperWidth::mm80)).listing();
    // The quotes on both sides pin the run to exactly 32 signs; the next check rules out a longer
    // run anywhere.
    EXPECT_TRUE(narrow.contains(QStringLiteral("TEXT \"%1\"\n").arg(QString(32, QLatin1Char('=')))));
    EXPECT_FALSE(narrow.contains(QString(33, QLatin1Char('='))));
    EXPECT_TRUE(wide.contains(QStringLiteral("TEXT \"%1\"\n").arg(QString(48, QLatin1Char('=')))));
    EXPECT_FALSE(wide.contains(QString(49, QLatin1Char('='))));
}

TEST(PrinterTestTicketTest, BlankValuesFallBackAndLongNamesAreNeverCut)
{
    const PrinterTestTicketBuilder builder(std::make_shared<core::FakeClock>());
    // Longer than the 32 columns of the narrow paper, yet expected below as one unbroken TEXT
    // entry.
    const QString longName(60, QLatin1Char('B'));
    const QString listing = printingtest::decodeEscPos(
                                builder.build(QStringLiteral("10.0.0.9"), PrinterPaperWidth::mm58, 9100,
                                              QStringLiteral("   "), QStringLiteral("Imprimante Bar"), QString(),
                                              QStringLiteral(" "), longName))
                                .listing();
    // Three spaces, a null string and a single space all count as blank. The printer name falls
    // back to the argument after it, in capitals.
    EXPECT_TRUE(listing.contains(QStringLiteral("TEXT \"NOM IMPRIMANTE : IMPRIMANTE BAR\"")));
    EXPECT_TRUE(listing.contains(QStringLiteral("TEXT \"DEMANDE PAR : UTILISATEUR INCONNU\"")));
    EXPECT_TRUE(listing.contains(QStringLiteral("TEXT \"POSTE : POSTE NON RENSEIGNE\"")));
    EXPECT_TRUE(listing.contains(QStringLiteral("TEXT \"%1\"").arg(longName)));
}
