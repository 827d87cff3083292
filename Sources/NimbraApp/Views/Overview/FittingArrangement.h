#pragma once

#include <QWidget>

#include <functional>
#include <vector>

// Lays the same child widgets out in the first of two arrangements that fits the width it is
// given: the wide one whenever `fitsWide(width)` holds, the narrow one otherwise. The children are
// created by the owner with this widget as parent; each arrangement function installs a fresh
// layout on the host holding them (the previous layout is deleted first; the widgets stay). The
// minimum width is the narrow arrangement's, so a parent can always shrink it. A child whose ideal
// size changes (a new text, a child added or shown later) makes it measure and decide again, so a
// grown child never overflows the arrangement chosen for the old one. GUI thread only.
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
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ChildHint {
        const QWidget* child;
        bool hidden;
        QSize size;
        QSize minimum;
        friend bool operator==(const ChildHint&, const ChildHint&) = default;
    };

    void apply(bool wide);
    void fit();
    [[nodiscard]] std::vector<ChildHint> childHints() const;

    Arrange wideArrangement_;
    Arrange narrowArrangement_;
    std::function<bool(int)> fitsWide_;
    bool wide_ = true;
    int narrowMinimumWidth_ = 0;
    std::vector<ChildHint> measuredHints_;
};
