#pragma once

#include <QWidget>

#include <functional>

// Lays the same child widgets out in the first of two arrangements that fits the width it is
// given: the wide one whenever `fitsWide(width)` holds, the narrow one otherwise. The children are
// created by the owner with this widget as parent; each arrangement function installs a fresh
// layout on the host holding them (the previous layout is deleted first; the widgets stay). The
// minimum width is the narrow arrangement's, so a parent can always shrink it. GUI thread only.
class FittingArrangement : public QWidget {
    Q_OBJECT
public:
    using Arrange = std::function<void(QWidget* host)>;

    FittingArrangement(Arrange wide, Arrange narrow, std::function<bool(int width)> fitsWide, QWidget* parent = nullptr);

    [[nodiscard]] bool isWide() const { return wide_; }
    // Measures again and decides for the current width; call it once the children exist and
    // whenever their ideal sizes changed (new texts).
    void refit();

    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(bool wide);
    void fit();

    Arrange wideArrangement_;
    Arrange narrowArrangement_;
    std::function<bool(int)> fitsWide_;
    bool wide_ = true;
    int narrowMinimumWidth_ = 0;
};
