// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/PictureButton.h"

#include "controls/SystemColors.h"

#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>
#include <QtMath>

// The button never takes the focus, and WA_Hover has it receive hover events; the starting size
// matches sizeHint.
PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    resize(113, 98);
}

void PictureButton::setPicture(const QString& path)
{
    picture_ = path;
    // Clearing the image makes renderPicture draw the new picture even when the pixel ratio has
    // not changed.
    image_ = QImage();
    renderPicture(devicePixelRatioF());
    update();
}

void PictureButton::renderPicture(qreal ratio)
{
    if (!image_.isNull() && image_.devicePixelRatio() == ratio)
        return;
    // The bitmap covers the picture in device pixels: at a ratio of 1.5 the side is qCeil(96.0) =
    // 96, and at 1.25 it is 80.
    const int side = qCeil(kPictureSize * ratio);
    image_ = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    image_.fill(Qt::transparent);
    QSvgRenderer renderer(picture_);
    QPainter p(&image_);
    renderer.render(&p, QRectF(0, 0, side, side));
    p.end();
    image_.setDevicePixelRatio(ratio);

    // The shadow is the picture's silhouette in grey.
    shadow_ = image_;
    QPainter s(&shadow_);
    // SourceIn keeps each pixel's alpha and replaces its colour, so only covered pixels turn grey.
    // The rectangle is given in device-independent pixels because the copied image keeps its
    // device pixel ratio.
    s.setCompositionMode(QPainter::CompositionMode_SourceIn);
    s.fillRect(QRectF(0, 0, kPictureSize, kPictureSize), QColor(128, 128, 128));
    s.end();
}

void PictureButton::enterEvent(QEnterEvent* event)
{
    hot_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event)
{
    hot_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool down = isDown();
    if (down || hot_) {
        p.setPen(Qt::NoPen);
        p.setBrush(down ? colorDown() : colorHot());
        // The half-pixel inset puts the antialiased outline on pixel centres inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

    const QFontMetrics fm(font());
    const int textHeight = fm.height();
    // Picture, gap and caption are centred as one block: at the default height of 98 with a
    // 16-pixel text line, the top is (98 - 84) / 2 = 7.
    const int top = (height() - (kPictureSize + kGap + textHeight)) / 2;
    // Under the pointer and not pressed, picture and caption move one pixel up and left, and the
    // shadow appears two pixels down and right of the moved picture.
    const int lift = hot_ && !down ? -1 : 0;
    const QPoint picturePos((width() - kPictureSize) / 2 + lift, top + lift);
    // The window may have moved to a screen of another scale since the last paint.
    renderPicture(devicePixelRatioF());
    if (hot_ && !down)
        p.drawImage(picturePos + QPoint(2, 2), shadow_);
    p.drawImage(picturePos, image_);

    const QRect textRect(lift, top + kPictureSize + kGap + lift, width(), textHeight);
    p.setPen(syscolors::windowText());
    style()->drawItemText(&p, textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic,
                          palette(), true, text());
}
