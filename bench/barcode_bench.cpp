// Encoding speed per symbology: a label batch encodes tens of thousands of symbols.
#include "Barcode/Barcode.h"

#include <benchmark/benchmark.h>

using namespace VodudAde;

namespace {

// Only the call inside the loop is timed. The symbology and value come from the registrations at
// the end, so one body serves several symbologies.
void encode(benchmark::State& state, Symbology symbology, const QString& value)
{
    for (auto _ : state) {
        auto barcode = Barcode::make(symbology, value, true, false, true);
        if (!barcode)
            state.SkipWithError("refused");
        // The barcode is otherwise unused, so this keeps the compiler from dropping the work that
        // built it.
        benchmark::DoNotOptimize(barcode);
    }
}

void check(benchmark::State& state, Symbology symbology, const QString& value)
{
    for (auto _ : state) {
        auto result = Barcode::check(symbology, value, true, false);
        if (!result)
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(result);
    }
}

const QString code128 = QStringLiteral("AB-1234-XYZ9");  // 12 characters, one set C run
// Three GS1 elements: a 14-digit item number whose check digit is 3, a six-digit date, and a
// batch. The batch has variable length but comes last, so no separator has to follow it.
const QString gs1 = QStringLiteral("(01)09501101530003(17)270101(10)AB12");
// The last digit is the check digit: the first twelve, weighted 1 and 3 in turn, sum to 89, and 1
// more reaches 90.
const QString ean13 = QStringLiteral("4006381333931");
// Lower-case letters are outside QR's alphanumeric set, so this text needs byte mode.
const QString qr100 = QStringLiteral("https://example.com/products/label-printer?id=0123456789&lang=en&ref=shelf-tag&v=12345678&src=bench-1");
const QString dataMatrix100 = QString::fromLatin1(
    "Lot AB12, best before 2027-01-01, GTIN 09501101530003, serial 1234567890, store 42, aisle 7, shelf C");

} // namespace

BENCHMARK_CAPTURE(encode, code128, Symbology::code128, code128);
BENCHMARK_CAPTURE(encode, gs1128, Symbology::gs1128, gs1);
BENCHMARK_CAPTURE(encode, ean13, Symbology::ean13, ean13);
BENCHMARK_CAPTURE(encode, qr, Symbology::qr, qr100);
BENCHMARK_CAPTURE(encode, dataMatrix, Symbology::dataMatrix, dataMatrix100);
// The same value is also encoded above, which lets the two times be compared.
BENCHMARK_CAPTURE(check, gs1128, Symbology::gs1128, gs1);
BENCHMARK_CAPTURE(check, dataMatrix, Symbology::dataMatrix, dataMatrix100);

BENCHMARK_MAIN();
