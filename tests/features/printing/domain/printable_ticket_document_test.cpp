/*
 * Checks how ticket lines and documents are read from stored maps and written back. Reading
 * forgives unknown names and stray entries but throws StoredTypeError for certain values of the
 * wrong kind, and a document must come back equal after toMap and fromMap.
 */
#include "features/printing/domain/printable_ticket_document.h"

#include "features/orders/domain/stored_type_error.h"

#include <gtest/gtest.h>

using namespace printing;

TEST(PrintableTicketDocumentTest, ReadsLinesLeniently)
{
    // Alignment names are matched by case, so "Center" is unknown and leaves the default.
    const auto line = PrintableTicketLine::fromMap(docdb::Map{{"text", "A"}, {"align", "Center"}});
    EXPECT_EQ(line, (PrintableTicketLine{.text = "A"}));

    // The bare "x" is not a map and is dropped, leaving one line. In that line the number 12
    // becomes text, "xl" is taken as xlarge and the integer 15 becomes 15.0.
    const auto document = PrintableTicketDocument::fromMap(docdb::Map{
        {"lines", docdb::Array{"x", docdb::Map{{"text", 12}, {"size", "xl"}, {"fontPoints", 15}}}}});
    ASSERT_EQ(document.lines.size(), 1);
    EXPECT_EQ(document.lines[0].text, "12");
    EXPECT_EQ(document.lines[0].size, TicketTextScale::xlarge);
    EXPECT_EQ(document.lines[0].fontPoints, 15.0);
    EXPECT_EQ(document.paperWidthKey, std::nullopt);
    EXPECT_TRUE(PrintableTicketDocument::fromMap(docdb::Map{}).lines.isEmpty());
}

TEST(PrintableTicketDocumentTest, RoundTripsThroughItsMap)
{
    const PrintableTicketDocument document{
        .lines = {{.text = "TABLE 4", .align = PrintableTicketAlign::center, .size = TicketTextScale::large},
                  {.text = "2 - COCA", .fontPoints = 10.5}},
        .paperWidthKey = QString("58mm")};
    const auto map = document.toMap();
    const auto first = map.value("lines").toArray().first().toMap();
    // The fontPoints key is written even when the line has none, with a null value.
    EXPECT_EQ(first.keys(), (QStringList{"align", "fontPoints", "size", "text"}));
    EXPECT_EQ(first.value("fontPoints"), docdb::Value());
    EXPECT_EQ(first.value("align"), docdb::Value("center"));
    EXPECT_EQ(PrintableTicketDocument::fromMap(map), document);
    const auto widened = document.copyWith(QString("80mm"));
    EXPECT_EQ(widened.lines, document.lines);
    EXPECT_EQ(widened.paperWidthKey, QString("80mm"));
}

TEST(PrintableTicketDocumentTest, WrongKindsFailTheRead)
{
    EXPECT_THROW(PrintableTicketDocument::fromMap(docdb::Map{{"lines", "aucune"}}), orders::StoredTypeError);
    EXPECT_THROW(PrintableTicketLine::fromMap(docdb::Map{{"fontPoints", "10"}}), orders::StoredTypeError);
    // A null "lines" counts as absent, unlike the text above, which throws.
    EXPECT_NO_THROW(PrintableTicketDocument::fromMap(docdb::Map{{"lines", nullptr}}));
}

TEST(PrintableTicketDocumentTest, StandardFontPoints)
{
    EXPECT_EQ(standardFontPoints(PrinterPaperWidth::mm58, TicketTextScale::xsmall), 7.5);
    EXPECT_EQ(standardFontPoints(PrinterPaperWidth::mm80, TicketTextScale::normal), 10.5);
    EXPECT_EQ(standardFontPoints(PrinterPaperWidth::mm80, TicketTextScale::xlarge), 15.0);
}
