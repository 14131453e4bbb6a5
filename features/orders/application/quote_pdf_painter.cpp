/*
 * Paints the content of a quote onto A4 pages and returns the PDF as bytes. PdfLayout wraps the
 * writer and the painter: it measures, wraps and draws text, and holds the vertical cursor that
 * decides where a page ends. QuotePdfPainter goes through the sections from top to bottom and
 * moves that shared cursor after each one. A block's height has to be measured before it is drawn,
 * since a page break resets the cursor to 0. Once the painter and the writer are done, the page
 * boxes are corrected in the finished bytes.
 */
#include "quote_pdf_painter.h"

#include "features/orders/domain/quote_pdf_text.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace orders {

namespace {

// The PDF writer's Helvetica, drawn with its metric-compatible free twin.
const QString kFontFamily = QStringLiteral("Nimbus Sans");
// In points, on each side: a page of 595 x 842 leaves 523 x 770 to draw on.
constexpr double kMargin = 36.0;
const QColor kBoxBorder(0x9E, 0x9E, 0x9E);
const QColor kTableRule(0xBD, 0xBD, 0xBD);
const QColor kTableHeader(0xEE, 0xEE, 0xEE);

QFont pdfFont(double size, bool bold)
{
    QFont font(kFontFamily);
    font.setPointSizeF(size);
    font.setBold(bold);
    // Without kerning, cutting a text into runs does not change its width, so measured and drawn
    // positions agree.
    font.setKerning(false);
    return font;
}

// One piece of a text: a run of Latin-1 characters, or one character the font cannot draw.
struct TextRun {
    QString text{};
    bool crossedBox = false;
};

// Cuts a text into pieces to measure or draw. Working on code points rather than UTF-16 units
// makes a surrogate pair count as one crossed box: if quotePdfText leaves a letter, an emoji and a
// letter, the result is three runs.
QList<TextRun> runsOf(const QString &text)
{
    QList<TextRun> runs;
    for (const uint codePoint : quotePdfText(text).toUcs4()) {
        const bool space = QChar::isSpace(codePoint);
        if (!space && codePoint > 0xFF) {
            runs.append({QString(), true});
            continue;
        }
        // Unicode spaces above 0xFF, as well as tabs and no-break spaces, become plain spaces
        // instead of crossed boxes.
        const QChar c = space ? QChar(u' ') : QChar(char16_t(codePoint));
        // A crossed box stands alone in its run, so the next drawable character has to open a new
        // one.
        if (runs.isEmpty() || runs.last().crossedBox)
            runs.append({QString(), false});
        runs.last().text += c;
    }
    return runs;
}

// The drawing surface and its cursor, in points from the top left corner inside the margins. The
// draw methods take explicit positions and leave the cursor alone; only gap, moveTo and ensureRoom
// move it.
class PdfLayout {
public:
    explicit PdfLayout(QPdfWriter &writer) : m_writer(writer), m_painter(&writer)
    {
        m_painter.setRenderHint(QPainter::Antialiasing);
        const QRectF page = writer.pageLayout().paintRect(QPageLayout::Point);
        m_width = page.width();
        m_height = page.height();
    }

    double width() const { return m_width; }
    double y() const { return m_y; }
    // Does not check the page end. A gap may take the cursor past the bottom, for example from 750
    // to 778 on a height of 770, and the next ensureRoom then starts a new page.
    void gap(double height) { m_y += height; }
    void moveTo(double y) { m_y = y; }
    // Starts a new page when the next `height` points do not fit on this one.
    bool ensureRoom(double height)
    {
        // At the top of a page the answer is false even for a block taller than the page: another
        // page would give no more room and leave this one blank.
        if (m_y + height <= m_height || m_y == 0)
            return false;
        m_writer.newPage();
        m_y = 0;
        // True tells the caller that the page changed, which tableRow uses to repeat the column
        // titles.
        return true;
    }

    // Measured against the writer, so the figures fit the PDF's resolution and not the screen's.
    QFontMetricsF metrics(const QFont &font) { return QFontMetricsF(font, &m_writer); }
    double lineHeight(const QFont &font) { return metrics(font).height(); }

    double textWidth(const QString &text, const QFont &font)
    {
        const QFontMetricsF fm = metrics(font);
        double total = 0;
        // A crossed box counts for half the point size, 6 at size 12. drawText advances by the
        // same amount; the two must change together, or right-aligned text drifts.
        for (const TextRun &run : runsOf(text))
            total += run.crossedBox ? font.pointSizeF() / 2 : fm.horizontalAdvance(run.text);
        return total;
    }

    // Words wrapped to the width; line breaks kept.
    QStringList wrap(const QString &text, const QFont &font, double maxWidth)
    {
        QStringList lines;
        // An empty paragraph still gives one empty line, so blank lines keep their height.
        for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
            QString line;
            // Only the plain space is a break point. No-break spaces are turned into plain ones
            // later, in runsOf, so words joined by them stay on one line.
            for (const QString &word : paragraph.split(QLatin1Char(' '))) {
                const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                // A word wider than the limit is not split: it gets a line of its own and
                // overflows. The test for an empty line avoids putting a blank line before it.
                if (!line.isEmpty() && textWidth(candidate, font) > maxWidth) {
                    lines << line;
                    line = word;
                } else {
                    line = candidate;
                }
            }
            lines << line;
        }
        return lines;
    }

    // One line whose top is at `top`.
    void drawText(double x, double top, const QString &text, const QFont &font)
    {
        const QFontMetricsF fm = metrics(font);
        const double size = font.pointSizeF();
        double cursor = x;
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        for (const TextRun &run : runsOf(text)) {
            if (!run.crossedBox) {
                // The painter takes the baseline, not the top, hence the added ascent.
                m_painter.drawText(QPointF(cursor, top + fm.ascent()), run.text);
                cursor += fm.horizontalAdvance(run.text);
                continue;
            }
            // A narrow box centred in the line's height; at size 12 it is 6 wide and 12 high.
            const QRectF box(cursor, top + (fm.height() - size) / 2, size / 2, size);
            m_painter.fillRect(box, Qt::black);
            m_painter.setPen(QPen(Qt::white, 0.6));
            m_painter.drawLine(box.topLeft(), box.bottomRight());
            m_painter.drawLine(box.topRight(), box.bottomLeft());
            // The cross was drawn in white, so the pen goes back to black for the runs that
            // follow.
            m_painter.setPen(Qt::black);
            cursor += size / 2;
        }
    }
    void drawTextRight(double right, double top, const QString &text, const QFont &font)
    {
        drawText(right - textWidth(text, font), top, text, font);
    }

    void strokeRect(const QRectF &rect, const QColor &color, double width)
    {
        m_painter.setPen(QPen(color, width));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(rect);
    }
    void fillRect(const QRectF &rect, const QColor &color) { m_painter.fillRect(rect, color); }
    void line(QPointF from, QPointF to, const QColor &color, double width)
    {
        m_painter.setPen(QPen(color, width));
        m_painter.drawLine(from, to);
    }
    void image(const QRectF &area, const QImage &image)
    {
        // Scaled to the largest size that fits, then centred. An image of 400 x 100 in an area of
        // 170 x 72 becomes 170 x 42.5, with 14.75 left above and below.
        const QSizeF fitted = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        m_painter.drawImage(target, image);
    }

    // Ending the painter completes the document; nothing can be drawn after it.
    void finish() { m_painter.end(); }

private:
    QPdfWriter &m_writer;
    QPainter m_painter;
    double m_width = 0;
    double m_height = 0;
    double m_y = 0;
};

// Places the sections of one quote. It keeps references to the layout, the content and the logo,
// so these must outlive it.
class QuotePdfPainter {
public:
    QuotePdfPainter(PdfLayout &layout, const QuotePdfContent &content, const std::optional<QuotePdfLogo> &logo)
        : m_layout(layout), m_content(content), m_logo(logo)
    {
    }

    void paint()
    {
        header();
        m_layout.gap(28);
        clientAndService();
        m_layout.gap(24);
        table();
        m_layout.gap(18);
        totals();
        m_layout.gap(28);
        // The optional boxes bring their own gap, so a missing one leaves no double space around
        // the conditions.
        if (m_content.paymentTerms) {
            fullWidthBox(*m_content.paymentTerms);
            m_layout.gap(16);
        }
        fullWidthBox(m_content.conditions);
        if (m_content.bankDetails) {
            m_layout.gap(16);
            fullWidthBox(*m_content.bankDetails);
        }
        signature();
    }

private:
    void header()
    {
        const QFont title = pdfFont(26, true);
        const QStringList right{m_content.quoteNumber, m_content.issuedLine, m_content.validLine};
        double rightWidth = m_layout.textWidth(QStringLiteral("DEVIS"), title);
        for (const QString &text : right)
            rightWidth = std::max(rightWidth, m_layout.textWidth(text, m_text));
        // The right column takes its widest text, and the left one gets the rest less a gutter of
        // 24.
        const double leftWidth = m_layout.width() - 24 - rightWidth;
        const double top = m_layout.y();

        double left = top;
        // A network logo stands in place of the restaurant's name, while the built-in logo is
        // drawn beside it. With no logo the name starts at the left edge.
        if (m_logo && m_logo->fromNetwork) {
            m_layout.image(QRectF(0, left, std::min(170.0, leftWidth), 72), m_logo->image);
            left += 72 + 6;
        } else {
            const QFont name = pdfFont(20, true);
            const double nameHeight = m_layout.lineHeight(name);
            // The logo and the name are centred on one row, as high as the taller of the two.
            const double rowHeight = m_logo ? std::max(72.0, nameHeight) : nameHeight;
            double x = 0;
            if (m_logo) {
                m_layout.image(QRectF(0, left + (rowHeight - 72) / 2, 72, 72), m_logo->image);
                x = 72 + 14;
            }
            m_layout.drawText(x, left + (rowHeight - nameHeight) / 2, m_content.restaurantName, name);
            left += rowHeight + 4;
        }
        for (const QString &line : m_content.identityLines)
            left = paragraph(0, left, line, m_text, leftWidth);

        double y = top;
        m_layout.drawTextRight(m_layout.width(), y, QStringLiteral("DEVIS"), title);
        y += m_layout.lineHeight(title) + 4;
        for (const QString &text : right) {
            m_layout.drawTextRight(m_layout.width(), y, text, m_text);
            y += m_layout.lineHeight(m_text);
        }
        // Both columns started at the same top; the page goes on below the longer one.
        m_layout.moveTo(std::max(left, y));
    }

    // Draws wrapped text from `top`; returns the y below it.
    double paragraph(double x, double top, const QString &text, const QFont &font, double width)
    {
        for (const QString &line : m_layout.wrap(text, font, width)) {
            m_layout.drawText(x, top, line, font);
            top += m_layout.lineHeight(font);
        }
        return top;
    }

    double boxHeight(const QuotePdfContent::Box &content, double width)
    {
        // Must add up exactly what box draws: 12 of padding, the title, 8, the wrapped lines, 12
        // of padding. Two unwrapped lines give 32 plus three line heights. The width less 24 is
        // the text width between the side paddings.
        double height = 12 + m_layout.lineHeight(m_bold) + 8 + 12;
        for (const QString &line : content.lines)
            height += m_layout.wrap(line, m_text, width - 24).size() * m_layout.lineHeight(m_text);
        return height;
    }

    // A grey-bordered box: the title in bold, a gap of 8, then its lines.
    double box(const QuotePdfContent::Box &content, double x, double top, double width)
    {
        const double height = boxHeight(content, width);
        m_layout.strokeRect(QRectF(x, top, width, height), kBoxBorder, 0.8);
        double y = top + 12;
        m_layout.drawText(x + 12, y, content.title, m_bold);
        y += m_layout.lineHeight(m_bold) + 8;
        for (const QString &line : content.lines)
            y = paragraph(x + 12, y, line, m_text, width - 24);
        // The cursor is not moved, so that two boxes can be drawn side by side; the caller
        // advances by the returned height.
        return height;
    }

    void fullWidthBox(const QuotePdfContent::Box &content)
    {
        // This has to come before the cursor is read below, since a new page sets it to 0.
        m_layout.ensureRoom(boxHeight(content, m_layout.width()));
        m_layout.gap(box(content, 0, m_layout.y(), m_layout.width()));
    }

    void clientAndService()
    {
        // With a page width of 523, each box is 253.5 wide and the second starts at 269.5.
        const double width = (m_layout.width() - 16) / 2;
        // Room is made for the taller box before either is drawn, so both share one page and one
        // top.
        m_layout.ensureRoom(std::max(boxHeight(m_content.client, width), boxHeight(m_content.service, width)));
        const double top = m_layout.y();
        const double first = box(m_content.client, 0, top, width);
        const double second = box(m_content.service, width + 16, top, width);
        m_layout.moveTo(top + std::max(first, second));
    }

    // The order must follow m_header, because widths and titles are matched to the cells by index.
    static QStringList cellsOf(const QuotePdfContent::TableRow &row)
    {
        return {row.designation, row.quantity, row.unitPrice, row.vatRate, row.total};
    }

    void tableRow(const QStringList &cells, const QList<double> &widths, bool header)
    {
        const QFont &font = header ? m_bold : m_text;
        // Only the designation wraps, and it alone sets the row's height. The 10 is 5 of padding
        // on each side.
        const QStringList designation = m_layout.wrap(cells[0], font, widths[0] - 10);
        const double height = designation.size() * m_layout.lineHeight(font) + 10;
        // When a row opens a new page, the column titles are drawn first by a recursive call that
        // advances the cursor. The header test stops that call from recursing again.
        if (m_layout.ensureRoom(height) && !header)
            tableRow(m_header, widths, true);
        // Read after the possible page break, so the row lands below the repeated titles.
        const double top = m_layout.y();
        double x = 0;
        for (int column = 0; column < cells.size(); ++column) {
            const QRectF cell(x, top, widths[column], height);
            // The background is filled before the border is drawn, or it would cover part of the
            // line.
            if (header)
                m_layout.fillRect(cell, kTableHeader);
            m_layout.strokeRect(cell, kTableRule, 0.5);
            if (column == 0) {
                double y = top + 5;
                for (const QString &line : designation) {
                    m_layout.drawText(x + 5, y, line, font);
                    y += m_layout.lineHeight(font);
                }
            } else {
                m_layout.drawTextRight(cell.right() - 5, top + (height - m_layout.lineHeight(font)) / 2,
                                       cells[column], font);
            }
            x += widths[column];
        }
        m_layout.gap(height);
    }

    void table()
    {
        // The figures' columns as wide as their widest text; the designation takes the rest.
        QList<double> widths(m_header.size(), 0.0);
        for (int column = 1; column < m_header.size(); ++column) {
            // The 10 matches the padding of 5 on each side that tableRow leaves.
            widths[column] = m_layout.textWidth(m_header[column], m_bold) + 10;
            for (const auto &row : m_content.rows)
                widths[column] = std::max(widths[column], m_layout.textWidth(cellsOf(row)[column], m_text) + 10);
        }
        double figures = 0;
        for (int column = 1; column < widths.size(); ++column)
            figures += widths[column];
        // If the four figure columns need 223 of a width of 523, the designation gets 300.
        widths[0] = m_layout.width() - figures;
        tableRow(m_header, widths, true);
        for (const auto &row : m_content.rows)
            tableRow(cellsOf(row), widths, false);
    }

    // Label at the left end, value at the right end, 3 points above and below.
    void totalRow(const QuotePdfContent::TotalRow &row, double x, double width)
    {
        const QFont &font = row.bold ? m_bold : m_text;
        m_layout.gap(3);
        m_layout.drawText(x, m_layout.y(), row.label, font);
        m_layout.drawTextRight(x + width, m_layout.y(), row.value, font);
        m_layout.gap(m_layout.lineHeight(font) + 3);
    }

    void totals()
    {
        constexpr double width = 230;
        const double x = m_layout.width() - width;
        // The height of a bold row serves for all rows; the 6 is the space of 3 above and below
        // that totalRow adds.
        const double rowHeight = m_layout.lineHeight(m_bold) + 6;
        // The whole block is kept on one page. One discount, two VAT rows and three totals ask for
        // six row heights, plus 1 for the rule.
        m_layout.ensureRoom(
            rowHeight * (m_content.discountRows.size() + m_content.vatRows.size() + m_content.totalRows.size()) + 1);
        for (const auto &row : m_content.discountRows)
            totalRow(row, x, width);
        for (const auto &row : m_content.vatRows)
            totalRow(row, x, width);
        m_layout.line(QPointF(x, m_layout.y()), QPointF(x + width, m_layout.y()), kTableRule, 0.5);
        for (const auto &row : m_content.totalRows)
            totalRow(row, x, width);
    }

    void signature()
    {
        // The gap comes before the room check, so it disappears when the signature moves to a new
        // page.
        m_layout.gap(28);
        m_layout.ensureRoom(m_layout.lineHeight(m_text) + 42 + 1);
        m_layout.drawText(0, m_layout.y(), QStringLiteral("Bon pour accord"), m_text);
        m_layout.drawTextRight(m_layout.width(), m_layout.y(), QStringLiteral("Signature client"), m_text);
        // The 42 points leave the space to sign above the line.
        m_layout.gap(m_layout.lineHeight(m_text) + 42);
        m_layout.line(QPointF(0, m_layout.y()), QPointF(m_layout.width(), m_layout.y()), kBoxBorder, 0.8);
    }

    PdfLayout &m_layout;
    const QuotePdfContent &m_content;
    const std::optional<QuotePdfLogo> &m_logo;
    const QFont m_text = pdfFont(12, false);
    const QFont m_bold = pdfFont(12, true);
    const QStringList m_header{QStringLiteral("Designation"), QStringLiteral("Qt"), QStringLiteral("PU TTC"),
                               QStringLiteral("TVA"), QStringLiteral("Total TTC")};
};

// Qt 6.4 writes the page box in whole points; A4 is 595.28 x 841.89. The exact box has the
// same length as Qt's, so the cross-reference offsets stay right.
void setExactA4PageBoxes(QByteArray &pdf)
{
    static const QByteArray rounded = QByteArrayLiteral("/MediaBox [0 0 595.000000 842.000000]");
    static const QByteArray exact = QByteArrayLiteral("/MediaBox [0 0 595.280000 841.890000]");
    static_assert(sizeof("/MediaBox [0 0 595.000000 842.000000]") == sizeof("/MediaBox [0 0 595.280000 841.890000]"));
    // If Qt wrote the page box differently, nothing matches and the bytes stay as they are.
    pdf.replace(rounded, exact);
}

} // namespace

QByteArray paintQuotePdf(const QuotePdfContent &content, const std::optional<QuotePdfLogo> &logo)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the layout and then the writer before the bytes are changed
        // below.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one drawing unit is one point, which lets positions, font sizes and
        // margins share the same numbers.
        writer.setResolution(72);
        writer.setTitle(content.quoteNumber);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point));
        PdfLayout layout(writer);
        QuotePdfPainter(layout, content, logo).paint();
        layout.finish();
    }
    setExactA4PageBoxes(bytes);
    return bytes;
}

} // namespace orders
