#pragma once

#include <QString>
#include <QWidget>

// One line of text that never wraps: a text wider than the label is shortened with an ellipsis at
// the chosen place. The full text stays available as text() and as the accessible name. GUI thread
// only.
class ElidedTextLine : public QWidget {
    Q_OBJECT
public:
    explicit ElidedTextLine(Qt::TextElideMode mode = Qt::ElideMiddle, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    // The text as drawn at the current width.
    [[nodiscard]] QString shownText() const;
    void setColor(const QColor& colour);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Qt::TextElideMode mode_;
};
