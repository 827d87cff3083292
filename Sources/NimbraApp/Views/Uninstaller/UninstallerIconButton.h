#pragma once

#include <QAbstractButton>

// A button that is one symbol. `framed`: the symbol in a 28-point square on white with corner
// radius 8 and the uninstaller's border (the refresh buttons). `revealOnHover`: the symbol in
// caption size on a 26-point rowHover circle that is drawn and takes clicks only while the owner
// says it is shown (while the pointer is over its row); hidden from accessibility, as the row's
// context menu offers the same action. GUI thread only.
class UninstallerIconButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { framed, revealOnHover };

    UninstallerIconButton(const QString& symbol, Style style, QWidget* parent = nullptr);

    // Only for revealOnHover: drawn and clickable while shown, fully transparent otherwise.
    void setShown(bool shown);
    [[nodiscard]] bool isShown() const { return shown_; }
    [[nodiscard]] Style style() const { return style_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString symbol_;
    Style style_;
    bool shown_ = true;
};
