#pragma once

#include <QWidget>

class QAbstractButton;
class QLineEdit;

// The search field of a category's toolbar: a magnifying glass, the text and a clear button on a
// white capsule, 160 to 260 points wide. Every keystroke is reported as it stands (no trimming);
// the clear button keeps its place but shows and acts only while there is text, blanks included.
// While the text takes the keyboard, the capsule's edge is the accent ring. GUI thread only.
class CategorySearchField : public QWidget {
    Q_OBJECT
public:
    explicit CategorySearchField(QWidget* parent = nullptr);

    // Shows `text` without reporting it back.
    void setText(const QString& text);
    [[nodiscard]] QString text() const;
    void setTexts(const QString& placeholder, const QString& clearName);
    [[nodiscard]] QLineEdit* editor() const { return editor_; }
    [[nodiscard]] QAbstractButton* clearButton() const { return clear_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshClear();

    QLineEdit* editor_;
    QAbstractButton* clear_;
};
