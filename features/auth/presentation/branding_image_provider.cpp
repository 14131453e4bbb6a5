#include "branding_image_provider.h"

#include <QImageReader>

namespace auth {

QImage BrandingImageProvider::requestImage(const QString &name, QSize *size, const QSize &requestedSize)
{
    static const QStringList pictures{QStringLiteral("zelto_restaurants_logo")};
    if (!pictures.contains(name))
        return {};
    QImageReader reader(QStringLiteral(":/qt/qml/Orvanel/Auth/assets/branding/%1.png").arg(name), "png");
    // Named, not guessed: no plug-in is asked whether it reads PNG.
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    if (size)
        *size = full;
    // As Image does for a sourceSize: the picture fitted inside it, its proportions kept.
    if (requestedSize.isValid() && !requestedSize.isEmpty() && full.isValid())
        reader.setScaledSize(full.scaled(requestedSize, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace auth
