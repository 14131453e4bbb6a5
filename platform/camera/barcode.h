#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace camera {

// One code read in a frame.
struct Barcode {
    // The encoded text; absent when the code holds no text (empty, or bytes that are not UTF-8).
    std::optional<QString> rawValue;
    // A readable form of the content; absent when the code holds nothing.
    std::optional<QString> displayValue;

    bool operator==(const Barcode &) const = default;
};

// The codes read in one frame, in the order the reader found them.
struct BarcodeCapture {
    QList<Barcode> barcodes;

    bool operator==(const BarcodeCapture &) const = default;
};

} // namespace camera

Q_DECLARE_METATYPE(camera::BarcodeCapture)
