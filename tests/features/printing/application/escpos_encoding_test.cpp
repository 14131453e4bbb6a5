/*
 * Fixes the exact characters and bytes that reach a thermal printer. Text is first reduced to an
 * upper-case ASCII repertoire, then wrapped to the columns that paper width and text scale allow,
 * then turned into ESC/POS commands. Tables of cases cover the first two steps; the byte tests
 * compare whole tickets and also read them back through decodeEscPos, which gives readable command
 * names. The last test checks the decoder itself, since the others rely on it to report bad bytes.
 */
#include "features/printing/application/escpos_ticket_encoder.h"
#include "features/printing/application/thermal_printer_codec.h"

#include "tests/features/printing/support/escpos_decoder.h"

#include <gtest/gtest.h>

using namespace printing;

namespace {

// The spaces in the literals are for the reader: "1B 40" gives the two bytes 0x1B and 0x40.
QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

} // namespace

struct NormalizeCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits or underscores.
    const char *name;
    QString text;
    QString normalized;
};

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, GivesTheTicketRepertoire)
{
    // Both classes offer normalisation and must agree, so they are held to the same expected text.
    EXPECT_EQ(ThermalPrinterCodec::normalize(GetParam().text), GetParam().normalized);
    EXPECT_EQ(ThermalPrintText::normalize(GetParam().text), GetParam().normalized);
}

// A character without a replacement becomes one space per UTF-16 unit: "50% !" ends in three
// spaces, and the emoji, a surrogate pair, leaves two. Others grow, such as the euro sign to "EUR"
// and the ellipsis to "...", so a width counted before normalising can be wrong. CR LF counts as
// one line break, and a lone CR is a line break too.
INSTANTIATE_TEST_SUITE_P(
    Texts, NormalizeTest,
    ::testing::Values(
        NormalizeCase{"accentsAndEuro", QString::fromUtf8("Crème brûlée – 5 €"), "CREME BRULEE - 5 EUR"},
        NormalizeCase{"lineEndings", QString::fromUtf8("Pâtes\r\nà l'œuf"), "PATES\nA L'OEUF"},
        NormalizeCase{"lonelyCarriageReturn", "a\rb", "A\nB"},
        NormalizeCase{"signsBecomeSpaces", "50% !", "50   "},
        NormalizeCase{"outsideTheBasicPlane", QString::fromUtf8("a\U0001F355b"), "A  B"},
        NormalizeCase{"typographicQuotes", QString::fromUtf8("“Chez l’ami” … •"), "\"CHEZ L'AMI\" ... -"},
        NormalizeCase{"ligaturesUpperCase", QString::fromUtf8("ŒUF Æ"), "OEUF AE"},
        NormalizeCase{"tabAndNoBreakSpace", QString::fromUtf8("a\tb\u00A0c"), "A B C"},
        NormalizeCase{"untabledAccentIsASpace", QString::fromUtf8("smørrebrød"), "SM RREBR D"},
        NormalizeCase{"keptSigns", "a-b+c/d:e.f,g(h)'\"&_=", "A-B+C/D:E.F,G(H)'\"&_="}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ThermalPrinterCodecTest, EncodesOneAsciiBytePerCharacter)
{
    // encodeLine turns the line break into a space and drops trailing blanks, while encodeRawText
    // below keeps the blanks at both ends.
    EXPECT_EQ(ThermalPrinterCodec::encodeLine("ab\ncd  "), QByteArray("AB CD"));
    EXPECT_EQ(ThermalPrinterCodec::encodeRawText(" x "), QByteArray(" X "));
    EXPECT_EQ(ThermalPrinterCodec::encodeLine(QString::fromUtf8("déjà vu €")), QByteArray("DEJA VU EUR"));
}

struct WrapCase {
    const char *name;
    QString text;
    PrinterPaperWidth::Value paper;
    TicketTextScale::Value scale;
    QStringList printed;
};

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, CutsAtSpacesWithinTheWidth)
{
    const auto &c = GetParam();
    EXPECT_EQ(EscPosTicketEncoder::wrapLineForPaperWidth(c.text, c.paper, c.scale), c.printed);
}

// Large text on 58 mm paper has 16 columns. "2 - ENTRECOTE" takes 13, and adding " GRILLEE" would
// make 21, so the cut falls at the space before it. A word longer than the row is cut hard at
// column 16. A lone leading space is no place to cut, as it would leave an empty row, so it stays
// and takes one column. A run of one rule character is stretched to the full width, 48 dashes for
// normal text on 80 mm, whatever its length in the ticket.
INSTANTIATE_TEST_SUITE_P(
    Lines, WrapTest,
    ::testing::Values(
        WrapCase{"atSpaces", "2 - ENTRECOTE GRILLEE SAUCE POIVRE", PrinterPaperWidth::mm58, TicketTextScale::large,
                 {"2 - ENTRECOTE", "GRILLEE SAUCE", "POIVRE"}},
        WrapCase{"noSpace", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", PrinterPaperWidth::mm58, TicketTextScale::large,
                 {"ABCDEFGHIJKLMNOP", "QRSTUVWXYZ"}},
        WrapCase{"onlyLeadingSpace", " ABCDEFGHIJKLMNOPQRSTUVWXYZ", PrinterPaperWidth::mm58, TicketTextScale::large,
                 {" ABCDEFGHIJKLMNO", "PQRSTUVWXYZ"}},
        WrapCase{"spaceAtTheWidth", "ABCDEFGHIJKLMNOP QRS", PrinterPaperWidth::mm58, TicketTextScale::large,
                 {"ABCDEFGHIJKLMNOP", "QRS"}},
        WrapCase{"exactWidth", "ABCDEFGHIJKLMNOP", PrinterPaperWidth::mm58, TicketTextScale::large, {"ABCDEFGHIJKLMNOP"}},
        WrapCase{"trailingBlanksDoNotCount", "ABCDEFGHIJKLMNOP   \t", PrinterPaperWidth::mm58, TicketTextScale::large,
                 {"ABCDEFGHIJKLMNOP"}},
        WrapCase{"empty", "   ", PrinterPaperWidth::mm80, TicketTextScale::normal, {""}},
        WrapCase{"dashRule", "------", PrinterPaperWidth::mm80, TicketTextScale::normal, {QString(48, u'-')}},
        WrapCase{"equalsRule", "=====", PrinterPaperWidth::mm58, TicketTextScale::large, {QString(16, u'=')}},
        WrapCase{"mixedIsNoRule", "--=--", PrinterPaperWidth::mm58, TicketTextScale::large, {"--=--"}},
        WrapCase{"xsmallWidth", QString(41, u'X'), PrinterPaperWidth::mm58, TicketTextScale::xsmall,
                 {QString(40, u'X'), "X"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EscPosTicketEncoderTest, SeparatorLines)
{
    // One character is enough to make a rule; an empty text, a mix of signs or an underscore is
    // printed as ordinary text.
    EXPECT_TRUE(EscPosTicketEncoder::isSeparatorLine("="));
    EXPECT_TRUE(EscPosTicketEncoder::isSeparatorLine("---"));
    EXPECT_FALSE(EscPosTicketEncoder::isSeparatorLine(""));
    EXPECT_FALSE(EscPosTicketEncoder::isSeparatorLine("--="));
    EXPECT_FALSE(EscPosTicketEncoder::isSeparatorLine("__"));
}

TEST(EscPosTicketEncoderTest, CentredLargeTableLine)
{
    const RoomTicketDocument ticket{{{"TABLE 4", RoomTicketAlign::center, TicketTextScale::large}}};
    const auto bytes = EscPosTicketEncoder::buildEscPosBytes(ticket, PrinterPaperWidth::mm80);
    // In order: reset, centre, double width and height, the seven characters of "TABLE 4", the
    // line feed that ends the line, four feeds that move the paper on, and the cut. The five LF
    // entries in the decoded list are that one plus four.
    EXPECT_EQ(bytes, hexBytes("1B 40 1B 61 01 1D 21 11 54 41 42 4C 45 20 34 0A 0A 0A 0A 0A 1D 56 42 00"));
    const auto decoded = printingtest::decodeEscPos(bytes);
    EXPECT_EQ(decoded.error, std::nullopt);
    EXPECT_EQ(decoded.commands, (QStringList{"ESC @", "ESC a 1", "GS ! 0x11", "TEXT \"TABLE 4\"", "LF", "LF", "LF",
                                             "LF", "LF", "GS V 66 0"}));
}

TEST(EscPosTicketEncoderTest, EmptyTicketsAndEmptyLines)
{
    // Without lines there are no alignment or size commands, yet the ticket is still reset, fed
    // four lines and cut.
    EXPECT_EQ(EscPosTicketEncoder::buildEscPosBytes(RoomTicketDocument{}, PrinterPaperWidth::mm58),
              hexBytes("1B 40 0A 0A 0A 0A 1D 56 42 00"));
    const RoomTicketDocument blank{{RoomTicketLine::blank()}};
    // A blank line is a real line: it sets its own alignment and size and adds a fifth line feed
    // to the four before the cut.
    EXPECT_EQ(EscPosTicketEncoder::buildEscPosBytes(blank, PrinterPaperWidth::mm58),
              hexBytes("1B 40 1B 61 00 1D 21 00 0A 0A 0A 0A 0A 1D 56 42 00"));
}

TEST(EscPosTicketEncoderTest, PrintableDocumentsEncodeLikeLaidOutTickets)
{
    const RoomTicketDocument ticket{{{"Commande", RoomTicketAlign::center, TicketTextScale::xlarge},
                                     {"2 - entrecote grillee sauce poivre", RoomTicketAlign::left, TicketTextScale::large},
                                     {"=====", RoomTicketAlign::left, TicketTextScale::small}}};
    const auto bytes = EscPosTicketEncoder::buildEscPosBytes(ticket, PrinterPaperWidth::mm58);
    // Laying out first must not change the print: both overloads have to give the same bytes for
    // the same ticket.
    EXPECT_EQ(EscPosTicketEncoder::buildEscPosBytes(ticket.toLaidOutDocument(), PrinterPaperWidth::mm58), bytes);
    const auto decoded = printingtest::decodeEscPos(bytes);
    ASSERT_EQ(decoded.error, std::nullopt);
    EXPECT_TRUE(decoded.commands.contains("GS ! 0x22"));
    EXPECT_TRUE(decoded.commands.contains("TEXT \"GRILLEE SAUCE\""));
    // The five signs of the small rule grow to 36, the width of small text on 58 mm paper.
    EXPECT_TRUE(decoded.commands.contains(QStringLiteral("TEXT \"%1\"").arg(QString(36, u'='))));
}

TEST(EscPosTicketEncoderTest, LaidOutAndEmbeddedFormsOfATicket)
{
    const RoomTicketDocument ticket{{{"2 - ENTRECOTE GRILLEE SAUCE POIVRE", RoomTicketAlign::center, TicketTextScale::large}}};
    const auto laidOut = ticket.toLaidOutDocument();
    // Asserted, not expected, because the next lines index into the list.
    ASSERT_EQ(laidOut.lines.size(), 1);
    EXPECT_EQ(laidOut.lines[0].text, "2 - ENTRECOTE GRILLEE SAUCE POIVRE");
    EXPECT_EQ(laidOut.lines[0].fontPoints, std::nullopt);
    EXPECT_EQ(laidOut.paperWidthKey, std::nullopt);

    // The laid-out form leaves the text whole and names neither paper nor font size. The embedded
    // form is wrapped for a given paper, so the same line becomes three, each with the centring
    // and scale of its source and a size in points.
    const auto embedded = EscPosTicketEncoder::renderForEmbeddedPrinter(ticket, PrinterPaperWidth::mm58);
    EXPECT_EQ(embedded.paperWidthKey, QString("58mm"));
    ASSERT_EQ(embedded.lines.size(), 3);
    EXPECT_EQ(embedded.lines[1], (PrintableTicketLine{"GRILLEE SAUCE", PrintableTicketAlign::center,
                                                      TicketTextScale::large, 12.0}));
}

TEST(EscPosDecoderTest, RefusesBytesOutsideTheCommandSet)
{
    // The four refusals are a byte above ASCII, a command the decoder does not know, a cut command
    // that stops before its arguments, and a tab inside text.
    EXPECT_TRUE(printingtest::decodeEscPos(QByteArray("\x1B\x40\x80", 3)).error);
    EXPECT_TRUE(printingtest::decodeEscPos(QByteArray("\x1B\x74\x10", 3)).error);
    EXPECT_TRUE(printingtest::decodeEscPos(QByteArray("\x1D\x56", 2)).error);
    EXPECT_TRUE(printingtest::decodeEscPos(QByteArray("A\tB", 3)).error);
    // The explicit length matters here: the zero byte would otherwise end the string after two
    // bytes. 0x3C is the 60 seen twice in the decoded command.
    const auto pulse = printingtest::decodeEscPos(QByteArray("\x1B\x70\x00\x3C\x3C", 5));
    EXPECT_EQ(pulse.error, std::nullopt);
    EXPECT_EQ(pulse.commands, QStringList{"ESC p 0 60 60"});
}
