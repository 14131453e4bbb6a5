// Writes the PDF of a 60-line sample quote to the path given, for the documentation's
// picture of its first page (pdftoppm).
#include "features/customers/application/quote_export_service.h"

#include "support/run_task.h"
#include "tests/features/customers/support/quote_samples.h"

#include <QFile>
#include <QGuiApplication>

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin when the application object is built, so this must come
    // first. A platform set by the caller is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Exit code 2 means the path is missing, 1 that the file could not be opened or fully written.
    if (argc < 2)
        return 2;
    orders::QuoteDocument quote;
    quote.id = QStringLiteral("q1");
    quote.quoteNumber = QStringLiteral("DEV-20250131-4521-0012");
    quote.sourceTable = customerstest::quotableOrder(QStringLiteral("t1"), 60);
    quote.sourceTable.covers = 60;
    quote.customer = {.name = QStringLiteral("Mme Dupont"), .phone = QStringLiteral("06 12 34 45 21"),
                      .email = QStringLiteral("dupont@exemple.fr"), .address = QStringLiteral("4 quai Perrache, Lyon")};
    quote.issuedAt = QDateTime(QDate(2025, 1, 31), QTime(10, 0));
    // Thirty days after the issue date, as February 2025 has 28 days.
    quote.validUntil = QDateTime(QDate(2025, 3, 2), QTime(0, 0));
    quote.eventLabel = QStringLiteral("Mariage Dupont");
    quote.eventDate = QDateTime(QDate(2025, 6, 14), QTime(18, 0));
    // Total and deposit are set by hand, not added up from the 60 lines; the deposit is a fifth of
    // the total.
    quote.totalTtc = 1500;
    quote.depositAmount = 300;
    restaurant::RestaurantProfile profile;
    profile.tradeName = QStringLiteral("Le Comptoir Bleu");
    profile.legalName = QStringLiteral("SAS Comptoir");
    profile.addressLine1 = QStringLiteral("12 rue des Halles");
    profile.postalCode = QStringLiteral("69002");
    profile.city = QStringLiteral("Lyon");
    profile.siret = QStringLiteral("123 456 789 00012");
    profile.iban = QStringLiteral("FR76 3000 6000 0112 3456 7890 189");
    profile.bic = QStringLiteral("AGRIFRPP");
    // Building the PDF is asynchronous; runTask waits for the bytes before the file is opened, so
    // an existing file is not truncated before they are ready.
    const QByteArray pdf = testsupport::runTask(customers::QuoteExportService().buildPdfBytes(quote, profile));
    QFile out(QString::fromLocal8Bit(argv[1]));
    return out.open(QIODevice::WriteOnly) && out.write(pdf) == pdf.size() ? 0 : 1;
}
