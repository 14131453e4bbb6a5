#pragma once

#include <QQuickImageProvider>

namespace auth {

// The brand's pictures as "image://branding/<name>", read as PNG. A plain qrc: image, or a
// reader left to guess the format, makes Qt ask every image-format plug-in what it reads,
// which loads them all (and Qt SVG) before the login page's first frame.
class BrandingImageProvider final : public QQuickImageProvider {
public:
    static constexpr const char *id = "branding";

    BrandingImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

    // Null for a name that is not one of the brand's pictures.
    QImage requestImage(const QString &name, QSize *size, const QSize &requestedSize) override;
};

} // namespace auth
