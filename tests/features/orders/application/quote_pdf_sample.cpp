// Writes the PDF of a 60-line sample quote to the path given, for the documentation's
// picture of its first page (pdftoppm).
#include "features/orders/application/quote_export_service.h"

#include "support/run_task.h"
#include "tests/features/orders/support/quote_samples.h"

#include <QFile>
#include <QGuiApplication>

int main(int argc, char **argv)
{
    // The platform name must be set before QGuiApplication is built, which reads it. A value
    // already in the environment is kept; offscreen lets the program run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit code 2 means the output path is missing, which sets it apart from the 1 of a failed
    // write.
    if (argc < 2)
        return 2;
    orders::QuoteDocument quote = customerstest::sampleQuote(60);
    quote.sourceTable.covers = 60;
    quote.customer.email = QStringLiteral("dupont@exemple.fr");
    quote.customer.address = QStringLiteral("4 quai Perrache, Lyon");
    quote.eventLabel = QStringLiteral("Mariage Dupont");
    quote.eventDate = QDateTime(QDate(2025, 6, 14), QTime(18, 0));
    quote.totalTtc = 1500;
    restaurant::RestaurantProfile profile = customerstest::sampleProfile();
    profile.siret = QStringLiteral("123 456 789 00012");
    profile.bic = QStringLiteral("AGRIFRPP");
    const QByteArray pdf = testsupport::runTask(orders::QuoteExportService().buildPdfBytes(quote, profile));
    QFile out(QString::fromLocal8Bit(argv[1]));
    // Success needs the whole PDF: a file that does not open, or a write that takes fewer bytes
    // than the PDF holds, gives 1.
    return out.open(QIODevice::WriteOnly) && out.write(pdf) == pdf.size() ? 0 : 1;
}
