#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace printingtest {

// Reads an ESC/POS stream back as a readable list of commands, one per line:
// "ESC @", "ESC a 1", "GS ! 0x11", "TEXT \"TABLE 4\"", "LF", "ESC p 0 60 60",
// "GS V 66 0". Written apart from the encoder, from the printer's command set,
// so that a test compares the stream with what a printer would do with it.
struct EscPosDecoding {
    QStringList commands;
    // Set at the first byte no command of the set starts with, or a command cut
    // short; decoding stops there.
    std::optional<QString> error;

    // The commands joined with line feeds, ending with one.
    QString listing() const;
};

EscPosDecoding decodeEscPos(const QByteArray &bytes);

} // namespace printingtest
