// The PDF of a 60-line quote (three pages), built from the quote and the restaurant
// profile to its bytes, with the built-in logo (no logo address).
#include "features/orders/application/quote_export_service.h"
#include "tests/features/orders/support/quote_samples.h"
#include "tests/support/run_task.h"


#include <benchmark/benchmark.h>

namespace {

void BM_QuotePdfOfSixtyLines(benchmark::State &state)
{
    const orders::QuoteDocument quote = customerstest::sampleQuote(60);
    const restaurant::RestaurantProfile profile = customerstest::sampleProfile();
    const orders::QuoteExportService service;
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
