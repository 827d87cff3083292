#pragma once

#include <QLabel>
#include <QStringList>

// A text wrapped onto at most a given number of lines: a text that needs more lines is cut in the
// last one with an ellipsis, and the whole text becomes the tooltip and the accessible name. The
// label shows the wrapped lines it computed itself (so text() is exactly what is drawn) and asks for
// the height of those lines at the width it gets. GUI thread only.
class ElidedTextBlock : public QLabel {
    Q_OBJECT
public:
    explicit ElidedTextBlock(int maximumLines, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    [[nodiscard]] const QString& fullText() const { return fullText_; }
    [[nodiscard]] bool isElided() const { return text() != fullText_; }

    // The lines `text` takes at `width` in `font`, at most `maximumLines`, the last one elided when
    // more would be needed.
    [[nodiscard]] static QStringList wrappedLines(const QString& text, const QFont& font, int width, int maximumLines);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reflow();
    [[nodiscard]] int roomWidth(int width) const;

    int maximumLines_;
    QString fullText_;
};
