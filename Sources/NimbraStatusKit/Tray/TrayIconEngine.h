#pragma once

#include <QIconEngine>
#include <QList>
#include <QPixmap>

// An icon made of ready pictures, one per size, handed out as they are. Qt's own engine for added
// pixmaps keeps each picture it hands out in the process-wide pixmap cache, keyed by that picture;
// a tray host asks for every size after each change of a status item, so the pictures of every
// reading shown stayed in that cache after their icon was replaced, until it held its 10 MB. This
// engine keeps nothing beyond its pictures: a size it lacks is scaled from the nearest larger
// picture (or the largest) at each request. Copies share the pictures. Any thread that may use
// pixmaps.
class TrayIconEngine : public QIconEngine {
public:
    explicit TrayIconEngine(QList<QPixmap> pictures);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    [[nodiscard]] QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    [[nodiscard]] QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    [[nodiscard]] QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    [[nodiscard]] QIconEngine* clone() const override;
    [[nodiscard]] QString key() const override;
    [[nodiscard]] bool isNull() override;

private:
    // The smallest picture that covers `size`, else the largest; null when there is none.
    [[nodiscard]] QPixmap nearest(const QSize& size) const;

    QList<QPixmap> pictures_;
};
