/*
 * Checks the quote export layer by layer: the text helpers, the content computed for the document,
 * the PDF bytes and the logo fetched for the header. The content tests look at QuotePdfContent
 * directly, where rows and amounts compare exactly. The PDF tests build real bytes with
 * QuoteExportService and read them back through poppler, so they need its tools. The logo tests
 * serve images from a local HTTP server and tell which header was drawn by whether the
 * restaurant's name is still in the text.
 */
#include "features/orders/application/quote_export_service.h"
#include "features/orders/domain/quote_pdf_content.h"
#include "features/orders/domain/quote_pdf_text.h"

#include "support/run_task.h"
#include "tests/features/orders/support/local_http_server.h"
#include "tests/features/orders/support/poppler.h"
#include "tests/features/orders/support/quote_samples.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orders;
using orders::QuoteDocument;
using customerstest::sampleProfile;
using customerstest::sampleQuote;
using testsupport::runTask;

namespace {

QByteArray pngBytes(int width = 40)
{
    QImage image(width, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named: a buffer has no file extension from which Qt could deduce it.
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST(QuotePdfTextTest, AmountsFileNamesAndQuotes)
{
    EXPECT_EQ(quoteAmountText(1234.5), QString::fromUtf8("1\u202F234,50\u00A0EUR"));
    EXPECT_EQ(quoteAmountText(0), QString::fromUtf8("0,00\u00A0EUR"));
    EXPECT_EQ(quoteAmountText(1234567.891), QString::fromUtf8("1\u202F234\u202F567,89\u00A0EUR"));
    // Rounding comes before grouping: 999.999 becomes 1000.00 and so gains a separator.
    EXPECT_EQ(quoteAmountText(999.999), QString::fromUtf8("1\u202F000,00\u00A0EUR"));
    EXPECT_EQ(quoteVatRateText(10), "10.0%");
    EXPECT_EQ(quoteShareFileName("DEV-20250131-4521-0012"), "DEV-20250131-4521-0012.pdf");
    // The space, the slash and the accented letter each become one underscore, hence the two at
    // the end.
    EXPECT_EQ(quoteShareFileName("DEV 12/é"), "DEV_12__.pdf");
    EXPECT_EQ(quotePdfText(QString::fromUtf8("Valable jusqu\u2019au \u2018x\u201A\u201B")), "Valable jusqu'au 'x''");
}

TEST(QuotePdfContentTest, VatGroupsTotalsAndFallbacks)
{
    QuoteDocument quote = sampleQuote(4);
    quote.sourceTable.lines[0].vatOnSite = 20;
    quote.sourceTable.lines[1].quantity = 0; // neither shown nor counted
    quote.sourceTable.lines[2].vatOnSite = 0;
    quote.totalTtc = 75;
    // More than the total of 75, so the rest to pay is held at 0,00 EUR instead of falling to -25.
    quote.depositAmount = 100;
    quote.customer = {};
    restaurant::RestaurantProfile profile;
    // A name made of spaces counts as missing; with the other name empty too, the content falls
    // back to "Orvanel".
    profile.tradeName = QStringLiteral(" ");
    profile.name = QString();

    const auto groups = QuotePdfContent::groupVat(quote.sourceTable.lines, {});
    // Two groups for four lines: the line of quantity 0 is left out, and the rate of 0 makes no
    // group of its own, though its line is still among the three rows shown.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].rate, 20);
    // VAT is taken out of a price that includes it: 25.00 at 20 % holds 25 x 20 / 120 = 4.1667,
    // rounded to 4.17.
    EXPECT_DOUBLE_EQ(groups[0].amount, 4.17);
    EXPECT_EQ(groups[1].rate, 10);

    const QuotePdfContent content = QuotePdfContent::build(quote, profile);
    EXPECT_EQ(content.rows.size(), 3);
    EXPECT_EQ(content.restaurantName, "Orvanel");
    EXPECT_EQ(content.client.lines.last(), QString::fromUtf8("Client non renseigné"));
    EXPECT_EQ(content.service.lines.first(), "Salle");
    ASSERT_EQ(content.vatRows.size(), 2);
    EXPECT_EQ(content.vatRows[0].label, "TVA 20.0%");
    ASSERT_EQ(content.totalRows.size(), 4);
    EXPECT_EQ(content.totalRows[3].label, "Reste a regler");
    EXPECT_EQ(content.totalRows[3].value, quoteAmountText(0));
    EXPECT_FALSE(content.bankDetails.has_value());
    EXPECT_TRUE(content.conditions.lines.first().startsWith(QString::fromUtf8("Devis valable jusqu\u2019\u00e0")));
}

// The VAT rows are of the discounted total, and with the total without VAT they make the total
// taxes included to the cent.
TEST(QuotePdfContentTest, ADiscountedQuoteAddsUpToItsTotal)
{
    QuoteDocument quote = sampleQuote(2);
    quote.sourceTable.lines[0].unitPrice = 80;
    quote.sourceTable.lines[0].vatOnSite = 20;
    quote.sourceTable.lines[1].unitPrice = 80;
    quote.sourceTable.lines[1].vatOnSite = 10;
    quote.sourceTable.discountAmount = 10;
    quote.totalTtc = quote.sourceTable.payableTotal();
    quote.depositAmount = 0;

    const QuotePdfContent content = QuotePdfContent::build(quote, sampleProfile());
    ASSERT_EQ(content.vatRows.size(), 2);
    // Each line comes to 160.00, so the discount of 10.00 takes 5.00 from each and leaves 155.00.
    // Then 155 x 20 / 120 = 25.83 and 155 x 10 / 110 = 14.09, and the total without VAT is 310.00
    // - 25.83 - 14.09 = 270.08.
    EXPECT_EQ(content.vatRows[0].value, quoteAmountText(25.83)); // 155.00 at 20 %
    EXPECT_EQ(content.vatRows[1].value, quoteAmountText(14.09)); // 155.00 at 10 %
    // Without a deposit there are two total rows; the test above has four because the deposit and
    // the rest to pay are added.
    ASSERT_EQ(content.totalRows.size(), 2);
    EXPECT_EQ(content.totalRows[0].value, quoteAmountText(270.08));
    EXPECT_EQ(content.totalRows[1].value, quoteAmountText(310.00));
}

TEST(QuotePdfTest, ASixtyLineQuoteReadsBackOnSeveralPages)
{
    const QByteArray pdf = runTask(QuoteExportService().buildPdfBytes(sampleQuote(60), sampleProfile()));
    const QString info = customerstest::popplerOutput(QStringLiteral("pdfinfo"), pdf);
    // 595.28 x 841.89 points is the A4 format.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595.28 x 841.89 pts")))) << info.toStdString();
    const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    EXPECT_GE(pages, 2);

    const QString text = customerstest::pdfText(pdf);
    EXPECT_TRUE(text.contains("DEVIS"));
    EXPECT_TRUE(text.contains("DEV-20250131-4521-0012"));
    EXPECT_TRUE(text.contains("Total TTC"));
    // Read back with plain spaces where quoteAmountText puts no-break ones, so its result can't be
    // used for the comparison here.
    EXPECT_TRUE(text.contains("1 234,50 EUR")) << text.toStdString();
    EXPECT_TRUE(text.contains("Valable jusqu'au : 02/03/2025")) << text.left(3000).toStdString();
    // The name of the sixtieth line: finding it shows that the table was not cut at a page's end.
    EXPECT_TRUE(text.contains("Menu banquet 60"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Modalités de paiement")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Coordonnées bancaires")));
    // The table's header opens every page the table runs over.
    const QStringList byPage = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    int headers = 0;
    for (const QString &page : byPage)
        headers += page.contains(QRegularExpression(QStringLiteral("Designation\\s+Qt\\s+PU TTC\\s+TVA\\s+Total TTC"))) ? 1 : 0;
    EXPECT_GE(headers, 2);
    // A page counts once at most, so equality means that no page repeats the header and that the
    // word appears nowhere outside a full header row.
    EXPECT_EQ(headers, text.count(QStringLiteral("Designation")));
}

// The document shows what makes its total: the lines' total, the discount, then the VAT of
// what is paid, rows read back from the PDF in their order.
TEST(QuotePdfTest, ADiscountedQuoteShowsItsDiscount)
{
    QuoteDocument quote = sampleQuote(1);
    quote.sourceTable.lines[0].unitPrice = 6.0;
    quote.sourceTable.lines[0].vatOnSite = 10;
    quote.sourceTable.discountAmount = 2.0;
    quote.sourceTable.discountLabel = QStringLiteral("Remise devise - Geste commercial");
    quote.totalTtc = quote.sourceTable.payableTotal();
    quote.depositAmount = 0;
    const QString text = customerstest::pdfText(runTask(QuoteExportService().buildPdfBytes(quote, sampleProfile())));
    // Only white space may stand between the rows, so an extra row or a swapped pair breaks the
    // match, as would the full discount label in place of "Remise". The numbers: 2 x 6.00 = 12.00,
    // less 2.00 is 10.00, of which 10 x 10 / 110 = 0.91 is VAT and 9.09 the rest.
    const QRegularExpression totals(QStringLiteral("Sous-total TTC\\s+12,00 EUR\\s+Remise\\s+-2,00 EUR\\s+TVA 10.0%\\s+0,91 EUR"
                                                   "\\s+Total HT\\s+9,09 EUR\\s+Total TTC\\s+10,00 EUR"));
    EXPECT_TRUE(text.contains(totals)) << text.toStdString();

    // Without a discount the subtotal would only repeat the total, so both rows must go, not just
    // the discount.
    quote.sourceTable.discountAmount = 0;
    quote.totalTtc = quote.sourceTable.payableTotal();
    const QString plain = customerstest::pdfText(runTask(QuoteExportService().buildPdfBytes(quote, sampleProfile())));
    EXPECT_FALSE(plain.contains(QStringLiteral("Remise"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("Sous-total")));
}

TEST(QuotePdfTest, NoDepositNoPaymentTermsAndForeignLettersKeepTheirNeighbours)
{
    QuoteDocument quote = sampleQuote();
    quote.depositAmount = 0;
    quote.customer.name = QString::fromUtf8("Bœuf & Cie Traiteurs");
    const QString text = customerstest::pdfText(runTask(QuoteExportService().buildPdfBytes(quote, sampleProfile())));
    EXPECT_FALSE(text.contains("Acompte demande"));
    EXPECT_FALSE(text.contains("Reste a regler"));
    EXPECT_FALSE(text.contains(QString::fromUtf8("Modalités de paiement")));
    // The check starts after the "œ", so it leaves open how that letter is drawn and only asks
    // that the text following it survives.
    EXPECT_TRUE(text.contains("uf & Cie Traiteurs")) << text.toStdString();
    EXPECT_TRUE(text.contains("Le Comptoir Bleu"));
}

TEST(QuotePdfTest, TheShareFileIsNamedAfterTheQuote)
{
    const QuoteShareFile file = runTask(QuoteExportService().buildShareFile(sampleQuote(), sampleProfile()));
    EXPECT_EQ(file.name, "DEV-20250131-4521-0012.pdf");
    EXPECT_EQ(file.mimeType, "application/pdf");
    // A PDF file opens with this signature, so the bytes are the document itself.
    EXPECT_TRUE(file.bytes.startsWith("%PDF"));
}

class QuoteLogoTest : public ::testing::Test {
protected:
    // A logo from the network takes the name's place in the header.
    bool nameDrawnWith(const QString &logoUrl)
    {
        restaurant::RestaurantProfile profile = sampleProfile();
        profile.logoUrl = logoUrl;
        const QuoteExportService service(QuoteExportService::LogoLimits{std::chrono::milliseconds(400), 5 * 1024 * 1024});
        // An image adds no text to the PDF: the name missing means the logo was drawn, the name
        // present means it was refused.
        return customerstest::pdfText(runTask(service.buildPdfBytes(sampleQuote(), profile))).contains("Le Comptoir Bleu");
    }

    customerstest::LocalHttpServer server;
};

TEST_F(QuoteLogoTest, OnlyAGoodImageOverHttpReplacesTheBuiltInLogo)
{
    server.serve("/logo.png", {200, "image/png", pngBytes()});
    server.serve("/text", {200, "text/plain", "pas une image"});
    QByteArray huge = pngBytes();
    // The padding alone is 5,242,890 bytes, ten over the limit of 5,242,880, so the size of the
    // PNG in front of it doesn't matter.
    huge.append(QByteArray(5 * 1024 * 1024 + 10, '\0')); // still decodes: only the cap refuses it
    server.serve("/huge.png", {200, "image/png", huge});

    EXPECT_FALSE(nameDrawnWith(server.url("/logo.png").toString()));
    // A refused logo must not fail the export: each of these paths still has to give a PDF, with
    // the name in the header.
    for (const char *path : {"/missing.png", "/text", "/slow", "/huge.png"})
        EXPECT_TRUE(nameDrawnWith(server.url(QString::fromUtf8(path)).toString())) << path;
    // One request for the good logo and one for each of the four others: the refusals follow a
    // real request, and none is tried twice.
    EXPECT_EQ(server.requests, 5);
}

TEST_F(QuoteLogoTest, LocalAndOddAddressesAreNeverRead)
{
    QTemporaryDir dir;
    const QString local = dir.filePath("logo.png");
    // A real PNG on disk, so its refusal comes from the kind of address and not from a missing
    // file. The directory is deleted with dir, which must outlive the loop.
    QImage(40, 20, QImage::Format_RGB32).save(local);
    // The last address has the right scheme but no host, so checking the scheme alone would let it
    // through.
    for (const QString &url : {QUrl::fromLocalFile(local).toString(), local, QStringLiteral("qrc:/assets/branding/zelto_restaurants_logo.png"),
                              QStringLiteral("ftp://127.0.0.1/logo.png"), QStringLiteral("http:///logo.png")})
        EXPECT_TRUE(nameDrawnWith(url)) << url.toStdString();
}
