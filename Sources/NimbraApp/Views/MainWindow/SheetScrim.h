#pragma once

#include <QWidget>

// The dimmed backdrop under the cleanup sheet: it covers the window it belongs to, in the shadow
// colour at a low opacity, so the sheet stands out from the page below and the page reads as out
// of reach while the sheet is open. It follows its window's size, fades in (at once with reduce
// motion) and takes no input of its own. GUI thread only.
class SheetScrim : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal level READ level WRITE setLevel)
public:
    explicit SheetScrim(QWidget* window);

    static constexpr double opacity = 0.22;

    // Covers the window and fades in.
    void present();
    [[nodiscard]] qreal level() const { return level_; }
    void setLevel(qreal level);
    [[nodiscard]] QColor colour() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal level_ = 0; // 0 clear ... 1 fully dimmed
};
