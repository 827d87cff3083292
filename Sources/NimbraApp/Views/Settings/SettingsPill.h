#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// A text on a capsule, optionally led by a symbol of the SymbolCatalog: the version pill, the Full
// Disk Access status, a module's state. Always at its ideal size; takes no clicks. GUI thread only.
class SettingsPill : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        QColor text;
        QColor fill;
        QColor border = Qt::transparent; // clear for none
        int horizontalPadding = 10;
        int verticalPadding = 5;
        QString symbol; // empty for none; tinted like the text
    };

    explicit SettingsPill(QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    void setLook(const Look& look);
    [[nodiscard]] const Look& look() const { return look_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] qreal symbolSide() const;

    Look look_;
    QString text_;
};
