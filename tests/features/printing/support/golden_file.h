#pragma once

#include <QByteArray>
#include <QString>

namespace printingtest {

// Compares an ESC/POS stream with tests/fixtures/printing/<name>.escpos byte for
// byte, and the decoder's listing of that golden file with <name>.txt; both must
// decode without an unknown byte. With ORVANEL_UPDATE_GOLDEN=1 in the environment
// the two files are written from the stream instead. Reports through GoogleTest.
void expectMatchesGolden(const QString &fixturesFolder, const QString &name, const QByteArray &bytes);

} // namespace printingtest
