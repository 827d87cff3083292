#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QAbstractButton>

// One metric of the menu-bar card: its symbol, a state mark, its title and the state word
// ("Pinned" or "Hidden") on a rounded tile, accent-tinted while the metric has a menu-bar item.
// The whole tile takes the press; a press does not change the tile by itself: the owner writes
// the setting and shows the value the monitor then holds. Reported to accessibility as a checked
// button ("<title> menu bar item", the state word as description). The look moves along
// AppMotion::snappy when animated (at once with reduce motion). Only its card disables it, and
// dims it as a whole. GUI thread only.
class MenuBarMetricTile : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal shownAmount READ shownAmount WRITE setShownAmount)
public:
    // The disk kind names the disk metric.
    MenuBarMetricTile(StatusMetric metric, DiskKind disk, QWidget* parent = nullptr);

    [[nodiscard]] StatusMetric statusMetric() const { return metric_; }
    [[nodiscard]] bool isShown() const { return isChecked(); }
    void setShown(bool shown, bool animated);
    // 0 hidden, 1 shown; between the two while the look changes.
    [[nodiscard]] qreal shownAmount() const { return shownAmount_; }
    void setShownAmount(qreal amount);

    [[nodiscard]] static QString stateWord(bool shown, AppLanguage language);
    [[nodiscard]] QString title() const;
    // The border as drawn now.
    [[nodiscard]] QColor borderColour() const;
    [[nodiscard]] qreal borderWidth() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void nextCheckState() override {}

private:
    void retitle();
    [[nodiscard]] bool looksShown() const { return shownAmount_ >= 0.5; }

    StatusMetric metric_;
    DiskKind disk_;
    qreal shownAmount_ = 0;
};
