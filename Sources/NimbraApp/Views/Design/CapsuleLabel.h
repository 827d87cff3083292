#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

// A text on a capsule: badges, pills and tags. Filled, outlined inside its edge, optionally led by
// a dot or by a symbol of the SymbolCatalog tinted like the text; always at its ideal size (never wraps or truncates). It does not take
// clicks; place it in a button where it acts. GUI thread only.
class CapsuleLabel : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QColor text;
        QColor fill;
        QColor border;          // clear for none
        qreal borderWidth = 1;
        int horizontalPadding = 8;
        int verticalPadding = 3;
        qreal letterSpacing = 0; // extra points between letters
        std::optional<QColor> dot;
        int dotDiameter = 6;
        int dotSpacing = 5; // also between the symbol and the text
        QString symbol;     // empty for none
    };

    explicit CapsuleLabel(Look look, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    void setLook(const Look& look);
    [[nodiscard]] const Look& look() const { return look_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont textFont() const;
    [[nodiscard]] qreal symbolSide() const;

    Look look_;
    QString text_;
};
