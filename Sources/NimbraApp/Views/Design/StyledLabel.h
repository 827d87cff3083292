#pragma once

#include "NimbraApp/Views/Design/AppFont.h"

#include <QColor>
#include <QLabel>

// A plain-text label in one of the design system's text styles and colours (Noto Sans draws its
// digits at one width, so numbers that change in place do not jump). Wrapping labels grow
// in height; one-line labels elide their text at the given side when they are given less room
// than the text needs (Qt::ElideNone: clip). GUI thread only.
class StyledLabel : public QLabel {
    Q_OBJECT
public:
    StyledLabel(AppFont::TextStyle style, QFont::Weight weight, const QColor& colour, QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    void setWrapping(bool wrap);
    void setElideMode(Qt::TextElideMode mode);
    void setLetterSpacing(qreal points);
    // The full text (the label may show it shortened).
    void setFullText(const QString& text);
    // An eliding label that keeps whole words shortens its text between them (ElidedWords), in the
    // middle for Qt::ElideMiddle, else at its end, rather than inside a word.
    void setKeepsWholeWords(bool keeps);
    // An ending of the full text that an eliding label never shortens while it fits on its own (the
    // date after a version); the text before it is then shortened between whole words. Empty: none.
    void setKeptEnding(const QString& ending);
    [[nodiscard]] const QString& fullText() const { return fullText_; }

    // Labels ask for their whole text on one line; eliding labels accept any width, wrapping
    // labels any width down to their longest word.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyElision();

    QString fullText_;
    QString keptEnding_;
    bool keepsWholeWords_ = false;
    Qt::TextElideMode elide_ = Qt::ElideNone;
};
