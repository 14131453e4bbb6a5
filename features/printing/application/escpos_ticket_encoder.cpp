/*
 * Wraps ticket lines to the paper width and encodes them as ESC/POS bytes, or as ready-cut lines
 * for an embedded printer. Both outputs go through wrapLineForPaperWidth, so they break lines at
 * the same places. The two ticket types share one encoder template, each handing over its lines
 * through a small lambda.
 */
#include "escpos_ticket_encoder.h"

#include "features/printing/application/thermal_printer_codec.h"

#include <algorithm>

namespace printing {

namespace {

QString withoutTrailingSpace(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

QString withoutLeadingSpace(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return text.mid(start);
}

// In the GS ! command the high half of the byte widens the characters and the low half heightens
// them, each counted from zero: 0x11 doubles both, 0x22 triples both.
char sizeByte(TicketTextScale scale)
{
    switch (scale) {
    case TicketTextScale::large: return 0x11;
    case TicketTextScale::xlarge: return 0x22;
    default: return 0x00;
    }
}

// Refers to the source line's text without copying it, so it must not outlive the ticket line it
// was made from.
struct EncodedLine {
    const QString &text;
    bool centered;
    TicketTextScale scale;
};

template <typename Lines, typename ToEncoded>
QByteArray encodeTicket(const Lines &lines, PrinterPaperWidth paperWidth, ToEncoded toEncoded)
{
    QByteArray bytes("\x1B\x40", 2);
    for (const auto &source : lines) {
        const EncodedLine line = toEncoded(source);
        // Alignment and size stay set in the printer until changed, so both are sent for every
        // ticket line; otherwise a large centred header would shape the lines after it.
        bytes.append("\x1B\x61", 2).append(line.centered ? '\x01' : '\x00');
        bytes.append("\x1D\x21", 2).append(sizeByte(line.scale));
        for (const auto &printed : EscPosTicketEncoder::wrapLineForPaperWidth(line.text, paperWidth, line.scale))
            bytes.append(ThermalPrinterCodec::encodeLine(printed)).append('\n');
    }
    bytes.append("\n\n\n\n");
    // The length is given because the command ends in a zero byte, which a plain C string would
    // lose.
    bytes.append("\x1D\x56\x42\x00", 4);
    return bytes;
}

} // namespace

bool EscPosTicketEncoder::isSeparatorLine(const QString &text)
{
    if (text.isEmpty() || (text.front() != u'-' && text.front() != u'='))
        return false;
    const QChar first = text.front();
    return std::all_of(text.cbegin(), text.cend(), [first](QChar c) { return c == first; });
}

QStringList EscPosTicketEncoder::wrapLineForPaperWidth(const QString &text, PrinterPaperWidth paperWidth,
                                                      TicketTextScale scale)
{
    // The width depends on the scale: larger characters leave room for fewer on a line.
    const qsizetype width = paperWidth.charsPerLine(scale);
    QString rest = withoutTrailingSpace(text);
    // An empty text still yields one empty line, so that blank ticket lines print as a feed
    // instead of vanishing.
    if (rest.isEmpty())
        return {QString()};
    // A rule takes the paper's width whatever its own length: 30 signs on a 48-character line
    // become 48. A lone "-" is stretched too.
    if (isSeparatorLine(rest))
        return {QString(width, rest.front())};
    QStringList printed;
    while (rest.size() > width) {
        // The search starts at index width, one past the last character that fits, so a word
        // ending right at the edge stays whole. With width 11, "STEAK FRITE MAISON" has a space at
        // 11 and gives "STEAK FRITE", then "MAISON".
        qsizetype cut = rest.lastIndexOf(u' ', width);
        // Without a space the word is split at the width. A space at index 0 is treated alike, as
        // cutting there would print an empty line.
        if (cut <= 0)
            cut = width;
        printed.append(withoutTrailingSpace(rest.left(cut)));
        rest = withoutLeadingSpace(rest.mid(cut));
    }
    if (!rest.isEmpty())
        printed.append(rest);
    return printed;
}

QByteArray EscPosTicketEncoder::buildEscPosBytes(const RoomTicketDocument &ticket, PrinterPaperWidth paperWidth)
{
    return encodeTicket(ticket.lines, paperWidth, [](const RoomTicketLine &line) {
        return EncodedLine{line.text, line.align == RoomTicketAlign::center, line.size};
    });
}

QByteArray EscPosTicketEncoder::buildEscPosBytes(const PrintableTicketDocument &ticket, PrinterPaperWidth paperWidth)
{
    return encodeTicket(ticket.lines, paperWidth, [](const PrintableTicketLine &line) {
        return EncodedLine{line.text, line.align == PrintableTicketAlign::center, line.size};
    });
}

PrintableTicketDocument EscPosTicketEncoder::renderForEmbeddedPrinter(const RoomTicketDocument &ticket,
                                                                      PrinterPaperWidth paperWidth)
{
    PrintableTicketDocument rendered{.lines = {}, .paperWidthKey = paperWidth.storageKey()};
    for (const auto &line : ticket.lines) {
        const auto align = line.align == RoomTicketAlign::center ? PrintableTicketAlign::center
                                                                 : PrintableTicketAlign::left;
        // Each printed piece becomes a line of its own and repeats the alignment and size of its
        // ticket line.
        for (const auto &printed : wrapLineForPaperWidth(line.text, paperWidth, line.size)) {
            rendered.lines.append({.text = printed,
                                   .align = align,
                                   .size = line.size,
                                   .fontPoints = standardFontPoints(paperWidth, line.size)});
        }
    }
    return rendered;
}

} // namespace printing
