/*
 * Checks the flag drawing through both its entry points: FlagIcon, which gives an icon or a null
 * one for an unknown id, and PaintFlag, which draws into a rectangle and reports whether it knew
 * the id. Icons are compared with one another as pictures, while the painter is checked by
 * sampling single pixels of a larger image.
 */
#include "ui/FlagIcons.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(FlagIcons, EveryLanguageHasItsOwnFlag)
{
    QList<QImage> seen;
    for (int id : {1028, 1031, 1033, 1036, 1049, 2052, 2070, 3082}) {
        const QIcon icon = FlagIcon(id);
        ASSERT_FALSE(icon.isNull()) << id;
        const QImage img = icon.pixmap(QSize(24, 16)).toImage();
        ASSERT_EQ(img.size(), QSize(24, 16)) << id;
        EXPECT_NE(img.pixelColor(12, 8).alpha(), 0) << id; // painted, not empty
        // Each picture is compared with the earlier ones only, which covers every pair once.
        for (const QImage& other : seen)
            EXPECT_NE(img, other) << id << " looks like another flag";
        seen << img;
    }
    EXPECT_TRUE(FlagIcon(1034).isNull());
    EXPECT_TRUE(FlagIcon(0).isNull());
    EXPECT_TRUE(FlagIcon(-1).isNull());
}

TEST(FlagIcons, CrispAtHighPixelRatio)
{
    // A 24 by 16 request at ratio 2.0 must give 48 by 32 device pixels, not a small picture
    // enlarged.
    const QPixmap pm = FlagIcon(2052).pixmap(QSize(24, 16), 2.0);
    EXPECT_EQ(pm.size(), QSize(48, 32));
    EXPECT_DOUBLE_EQ(pm.devicePixelRatio(), 2.0);
}

TEST(FlagIcons, ColoursInTheRightPlaces)
{
    struct Case {
        int id;
        QPointF at; // fraction of the flag
        QColor color;
    } cases[] = {
        {1049, {0.5, 0.15}, Qt::white},
        {1049, {0.5, 0.5}, QColor(0x00, 0x39, 0xA6)},
        {1036, {0.15, 0.5}, QColor(0x00, 0x55, 0xA4)},
        {1036, {0.85, 0.5}, QColor(0xEF, 0x41, 0x35)},
        {1031, {0.5, 0.15}, Qt::black},
        {1031, {0.5, 0.85}, QColor(0xFF, 0xCE, 0x00)},
        {2052, {0.8, 0.8}, QColor(0xDE, 0x29, 0x10)},
        {3082, {0.8, 0.5}, QColor(0xF1, 0xBF, 0x00)},
    };
    for (const Case& c : cases) {
        QImage img(300, 200, QImage::Format_ARGB32);
        // A fresh image holds undefined pixels; clearing it keeps leftovers from passing as paint.
        img.fill(Qt::transparent);
        QPainter p(&img);
        ASSERT_TRUE(PaintFlag(p, QRectF(0, 0, 300, 200), c.id));
        p.end();
        // Fractions become pixels of the 300 by 200 image: (0.5, 0.15) reads pixel (150, 30).
        EXPECT_EQ(img.pixelColor(int(c.at.x() * 300), int(c.at.y() * 200)), c.color) << c.id;
    }
    QImage img(30, 20, QImage::Format_ARGB32);
    QPainter p(&img);
    EXPECT_FALSE(PaintFlag(p, QRectF(0, 0, 30, 20), 1041));
}
