#pragma once

#include <QCheckBox>

// A checkbox whose title wraps onto as many lines as it needs and is never cut: the category
// screen's box beside the first line, the title in subheadline primary text. It takes the full
// width of its cell and the whole of it takes the press. Only its section disables it, and dims
// it as a whole. GUI thread only.
class PanelDetailCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit PanelDetailCheckBox(const QString& title = QString(), QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

    static constexpr int titleSpacing = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    [[nodiscard]] QRect titleRect(int width) const;
};
