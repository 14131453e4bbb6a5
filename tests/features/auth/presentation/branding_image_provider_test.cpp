/*
 * Compares the branding image provider with a direct read of the same PNG resource: equal pixels
 * at the requested size, the file's own size reported, and a null image for other names.
 */
#include "features/auth/presentation/branding_image_provider.h"

#include <QImageReader>

#include <gtest/gtest.h>

namespace {

// The login page's logo is the picture a qrc: Image showed at that sourceSize, pixel for pixel.
TEST(BrandingImageProviderTest, ServesTheLogoAsTheFileReadsAndNothingElse)
{
    auth::BrandingImageProvider provider;
    QSize size;
    const QImage logo = provider.requestImage(QStringLiteral("zelto_restaurants_logo"), &size, QSize(260, 260));

    QImageReader file(QStringLiteral(":/qt/qml/Orvanel/Auth/assets/branding/zelto_restaurants_logo.png"));
    EXPECT_EQ(size, file.size());
    file.setScaledSize(QSize(260, 260));
    const QImage expected = file.read();
    // Two null images compare equal, so without this check an unreadable file could pass the
    // comparison below.
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(logo, expected);

    // The size pointer may be null, and an invalid requested size gives the picture unscaled.
    EXPECT_EQ(provider.requestImage(QStringLiteral("zelto_restaurants_logo"), nullptr, QSize()).size(), size);
    for (const QString &name : {QStringLiteral("../LoginPage.qml"), QStringLiteral("missing"), QString()})
        EXPECT_TRUE(provider.requestImage(name, nullptr, QSize(260, 260)).isNull()) << name.toStdString();
}

} // namespace
