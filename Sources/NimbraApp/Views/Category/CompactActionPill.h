#pragma once

#include <QAbstractButton>
#include <QColor>

// A small capsule action (caption, medium weight): a symbol and a title on white, outlined inside
// its edge. The whole capsule takes clicks; it keeps its ideal size, which is wide enough for the
// longest of the titles it was told it will show, its content centred. GUI thread only.
class CompactActionPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit CompactActionPill(QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& title, const QColor& labelColour);
    void setOutline(const QColor& border, qreal strokeWidth);
    // Titles the pill will change to (a confirmation after its click): its width fits the longest,
    // so that a change of title never moves it or its neighbours from under the pointer.
    void reserveWidthFor(const QStringList& titles);
    [[nodiscard]] const QString& symbol() const { return symbol_; }
    [[nodiscard]] const QColor& labelColour() const { return labelColour_; }
    [[nodiscard]] const QColor& border() const { return border_; }
    [[nodiscard]] qreal strokeWidth() const { return strokeWidth_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] int contentWidth(const QString& title) const;

    QString symbol_;
    QStringList reservedTitles_;
    QColor labelColour_;
    QColor border_;
    qreal strokeWidth_ = 1;
};
