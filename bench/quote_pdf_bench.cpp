// The PDF of a 60-line quote (three pages), built from the quote and the restaurant
// profile to its bytes, with the built-in logo (no logo address).
#include "features/customers/application/quote_export_service.h"
#include "tests/features/customers/support/quote_samples.h"
#include "tests/support/run_task.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_QuotePdfOfSixtyLines(benchmark::State &state)
{
    orders::QuoteDocument quote;
    quote.id = QStringLiteral("q1");
    quote.quoteNumber = QStringLiteral("DEV-20250131-4521-0012");
    quote.sourceTable = customerstest::quotableOrder(QStringLiteral("t1"), 60);
    quote.customer.name = QStringLiteral("Mme Dupont");
    quote.issuedAt = QDateTime(QDate(2025, 1, 31), QTime(10, 0));
    quote.validUntil = quote.issuedAt.addDays(30);
    quote.totalTtc = 1500;
    quote.depositAmount = 300;
    restaurant::RestaurantProfile profile;
    profile.iban = QStringLiteral("FR76 3000 6000 0112 3456 7890 189");
    const customers::QuoteExportService service;
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray pdf = testsupport::runTask(service.buildPdfBytes(quote, profile));
        size = pdf.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = double(size);
}

} // namespace

BENCHMARK(BM_QuotePdfOfSixtyLines)->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
