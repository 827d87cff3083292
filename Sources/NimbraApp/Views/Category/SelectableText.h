#pragma once

#include <QColor>
#include <QFont>
#include <QTextEdit>

// Read-only text that the user can select and copy, wrapping at word boundaries and, where a word
// (a long path) is wider than the line, anywhere inside it. As tall as its text at the width it
// is given; never scrolls. No Tab stop: it takes the keyboard from a click. GUI thread only.
class SelectableText : public QTextEdit {
    Q_OBJECT
public:
    SelectableText(const QFont& font, const QColor& colour, QWidget* parent = nullptr);

    void setPlainContent(const QString& text);
    [[nodiscard]] QString plainContent() const { return toPlainText(); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
};
