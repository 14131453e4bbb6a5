#pragma once

#include <QByteArray>
#include <QString>

namespace printing {

// Brings any text into the ticket repertoire (A-Z, 0-9, space, line feed and
// - + / : . , ( ) ' " & _ =) and encodes it one ASCII byte per character. No code
// page is ever selected, so what the printer receives prints the same everywhere.
class ThermalPrinterCodec {
public:
    // Accents and typographic signs replaced, upper case, anything else a space;
    // line feeds kept. Nothing is ever deleted.
    static QString normalize(const QString &text);
    // Normalised, line feeds as spaces, trailing spaces removed.
    static QByteArray encodeLine(const QString &text);
    // As encodeLine, trailing spaces kept.
    static QByteArray encodeRawText(const QString &text);
};

// The same normalisation where a function value is passed around.
namespace ThermalPrintText {
inline QString normalize(const QString &text)
{
    return ThermalPrinterCodec::normalize(text);
}
} // namespace ThermalPrintText

} // namespace printing
