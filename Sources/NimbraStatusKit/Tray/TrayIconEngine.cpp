/*
 * Answers icon requests from pictures sorted by area. nearest() picks one, and pixmap() and
 * actualSize() then apply the same rule to it: a picture within the requested size is returned as
 * it is, a larger one is shrunk, and none is enlarged.
 */
#include "NimbraStatusKit/Tray/TrayIconEngine.h"

#include <QPainter>

#include <algorithm>

TrayIconEngine::TrayIconEngine(QList<QPixmap> pictures) : pictures_(std::move(pictures))
{
    // With null pictures gone, an empty list is the only case in which nearest() returns null.
    pictures_.removeIf([](const QPixmap& picture) { return picture.isNull(); });
    std::sort(pictures_.begin(), pictures_.end(),
              [](const QPixmap& a, const QPixmap& b) { return a.width() * a.height() < b.width() * b.height(); });
}

QPixmap TrayIconEngine::nearest(const QSize& size) const
{
    // The ascending order makes the first match the smallest that covers the size.
    for (const QPixmap& picture : pictures_)
        if (picture.width() >= size.width() && picture.height() >= size.height())
            return picture;
    return pictures_.isEmpty() ? QPixmap() : pictures_.last();
}

QPixmap TrayIconEngine::pixmap(const QSize& size, QIcon::Mode, QIcon::State)
{
    const QPixmap picture = nearest(size);
    // With square pictures of 16, 22 and 32, a request for 24 shrinks the 32, and a request for 64
    // gets the 32 unscaled.
    if (picture.isNull() || (picture.width() <= size.width() && picture.height() <= size.height()))
        return picture;
    return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QSize TrayIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    const QSize picture = nearest(size).size();
    if (picture.isEmpty() || (picture.width() <= size.width() && picture.height() <= size.height()))
        return picture;
    return picture.scaled(size, Qt::KeepAspectRatio);
}

void TrayIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // The rectangle is in logical units: 22 at ratio 2 asks for 44 pixels.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QPixmap picture = pixmap(rect.size() * scale, mode, state);
    if (!picture.isNull())
        painter->drawPixmap(rect, picture);
}

QList<QSize> TrayIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (const QPixmap& picture : pictures_)
        sizes << picture.size();
    return sizes;
}

QIconEngine* TrayIconEngine::clone() const { return new TrayIconEngine(pictures_); }

QString TrayIconEngine::key() const { return QStringLiteral("TrayIconEngine"); }

bool TrayIconEngine::isNull() { return pictures_.isEmpty(); }
