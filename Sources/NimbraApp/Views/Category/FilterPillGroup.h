#pragma once

#include "NimbraApp/Views/Category/CategoryToolbarModel.h"

#include <QAbstractButton>
#include <QRectF>
#include <QWidget>

#include <array>

// One safety filter pill: the filter's title and count, clickable over its whole capsule. The
// group behind it draws the selection marker. Accessible as a checkable button named
// "title, count", checked when selected.
class FilterPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilterPill(QWidget* parent = nullptr);
    void setPill(const CategoryToolbarModel::Pill& pill);
    [[nodiscard]] const CategoryToolbarModel::Pill& pill() const { return pill_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CategoryToolbarModel::Pill pill_;
};

// The three safety filter pills side by side on a capsule, with a white marker behind the
// selected one that slides to a newly selected pill (AppMotion::snappy; at once under reduced
// motion). GUI thread only.
class FilterPillGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRectF markerRect READ markerRect WRITE setMarkerRect)
public:
    explicit FilterPillGroup(QWidget* parent = nullptr);

    void setPills(const std::array<CategoryToolbarModel::Pill, 3>& pills);
    [[nodiscard]] FilterPill* pill(int index) const { return pills_[std::size_t(index)]; }
    [[nodiscard]] QRectF markerRect() const { return marker_; }
    void setMarkerRect(const QRectF& rect);
    // Where the marker rests for the selected pill.
    [[nodiscard]] QRectF restingMarker() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void filterActivated(CategoryFilter filter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutPills();
    [[nodiscard]] int selectedIndex() const;

    std::array<FilterPill*, 3> pills_{};
    QRectF marker_;
    int shownSelection_ = -1;
};
