#pragma once

#include <QLabel>

// A one-line plain-text label that shortens its text with an ellipsis (where `mode` says) to the
// width it is given instead of demanding the full width. text() stays the full text. GUI thread
// only.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] QString text() const { return full_; }
    // What is drawn at the current width.
    [[nodiscard]] QString shownText() const { return QLabel::text(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    Qt::TextElideMode mode_;
    QString full_;
};
