#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// A legend entry: a 7-point dot (optionally ringed in borderStrong at 0.6, 0.75 points wide) and a
// text, 5 points apart, at its ideal size. GUI thread only.
class LegendDot : public QWidget {
    Q_OBJECT
public:
    LegendDot(const QColor& dot, const QFont& font, const QColor& textColor, bool ringed = false, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    void setDotColor(const QColor& dot);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int diameter = 7;
    static constexpr int spacing = 5;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor dot_;
    QColor textColor_;
    bool ringed_;
    QString text_;
};
