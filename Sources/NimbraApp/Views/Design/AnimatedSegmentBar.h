#pragma once

#include <QBrush>
#include <QColor>
#include <QWidget>

// A capsule bar with two filled segments side by side from the leading edge over a track. The bar
// fills the width it is given and has a fixed height. It grows in from the leading edge along
// AppMotion::barGrow the first time it is shown, and animates changes of either fraction; with
// reduce motion it is drawn at its final state at once. GUI thread only.
class AnimatedSegmentBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double revealProgress READ revealProgress WRITE setRevealProgress)
    Q_PROPERTY(double shownPrimaryFraction READ shownPrimaryFraction WRITE setShownPrimaryFraction)
    Q_PROPERTY(double shownSecondaryFraction READ shownSecondaryFraction WRITE setShownSecondaryFraction)
public:
    struct Options {
        double primaryFraction = 0;
        double secondaryFraction = 0;
        QBrush primaryStyle;   // a colour, or a gradient in object-bounding coordinates
        QBrush secondaryStyle;
        QColor trackColor;
        qreal height = 8;
        qreal minVisibleWidth = 6;
    };

    // The computed widths of one layout pass.
    struct Layout {
        qreal fullWidth = 0;    // F: the filled width once fully revealed
        qreal visibleWidth = 0; // V: the filled width at the current reveal
        qreal gap = 0;
        qreal firstWidth = 0;   // as drawn: V when only the first segment exists
        qreal secondWidth = 0;  // as drawn: V when only the second segment exists
        bool showFirst = false;
        bool showSecond = false;
    };

    explicit AnimatedSegmentBar(Options options, QWidget* parent = nullptr);

    // Negative and not-a-number fractions count as 0; a sum above 1 is drawn as a full bar.
    [[nodiscard]] static Layout layout(double primaryFraction, double secondaryFraction, qreal width,
                                       qreal minVisibleWidth, double revealProgress, bool reduceMotion);

    void setFractions(double primaryFraction, double secondaryFraction);
    [[nodiscard]] const Options& options() const { return options_; }
    [[nodiscard]] Layout currentLayout() const;

    [[nodiscard]] double revealProgress() const { return revealProgress_; }
    void setRevealProgress(double progress);
    [[nodiscard]] double shownPrimaryFraction() const { return shownPrimary_; }
    void setShownPrimaryFraction(double fraction);
    [[nodiscard]] double shownSecondaryFraction() const { return shownSecondary_; }
    void setShownSecondaryFraction(double fraction);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] bool reduceMotion() const;

    Options options_;
    double revealProgress_ = 0;
    double shownPrimary_;
    double shownSecondary_;
    bool revealed_ = false;
};
