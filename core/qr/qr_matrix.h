#pragma once

#include <QImage>
#include <QList>
#include <QString>

class QPainter;
class QRectF;

#include <stdexcept>

namespace qr {

// Thrown when a text cannot be encoded; what() is a French sentence for the user.
class QrEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The modules of one QR code: error correction L, 8-bit mode (marked as UTF-8 when the
// text goes beyond ASCII), the smallest version that holds the text.
class QrMatrix {
public:
    // The UTF-8 bytes of text; throws QrEncodeError when they do not fit or on any other failure.
    static QrMatrix encode(const QString &text);

    int version() const { return m_version; }
    // Modules per side.
    int width() const { return m_width; }
    bool isDark(int x, int y) const { return m_modules.at(y * m_width + x); }

    // A size x size white image with the modules as black squares inside a margin of
    // `margin` pixels on each side; modules may be a fraction of a pixel wide.
    QImage render(int size, int margin) const;
    // The same drawing into bounds of any painter (screens paint at their own scale).
    void paint(QPainter &painter, const QRectF &bounds, double margin) const;

private:
    QrMatrix(int version, int width, QList<bool> modules)
        : m_version(version), m_width(width), m_modules(std::move(modules))
    {
    }

    int m_version = 0;
    int m_width = 0;
    QList<bool> m_modules;
};

} // namespace qr
