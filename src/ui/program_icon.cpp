/*
 * Looks for the image file on each call, caching nothing, and falls through to drawing a 64 by 64
 * image, so the caller still has an icon.
 */
#include "ui/program_icon.h"

#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPixmap>

#include "base/resources.h"

QIcon program_icon() {
    const QString path = resource_path({QStringLiteral("assets"), QStringLiteral("icon.png")});
    if (QFileInfo::exists(path)) {
        // A file that does not decode gives a null pixmap, and the drawn icon takes over.
        const QPixmap pixmap(path);
        if (!pixmap.isNull()) {
            return QIcon(pixmap);
        }
    }
    return QIcon(QPixmap::fromImage(draw_fallback_icon()));
}

QImage draw_fallback_icon() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the area outside the rounded square must be
    // cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#2f81f7")));
    // 4 + 56 = 60, which leaves a transparent margin of 4 on each side of the 64.
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    painter.setPen(QColor(QStringLiteral("white")));
    QFont font(QStringLiteral("Microsoft YaHei"), 30);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("股"));
    painter.end();
    return image;
}
