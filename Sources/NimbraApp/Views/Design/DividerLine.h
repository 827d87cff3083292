#pragma once

#include <QColor>
#include <QWidget>

// A full-width rule one point high. With `strongUnderContrast` it is drawn in borderStrong while
// increased contrast is on, else always in the divider colour. GUI thread only.
class DividerLine : public QWidget {
    Q_OBJECT
public:
    explicit DividerLine(bool strongUnderContrast = false, QWidget* parent = nullptr);

    [[nodiscard]] QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool strongUnderContrast_;
};
