#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

// A button without chrome: a symbol of the SymbolCatalog and/or a text in one colour, like a link.
// With no text it is a square of `iconOnlySide` points holding the symbol. Dimmed while disabled.
// GUI thread only.
class SettingsPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    SettingsPlainButton(const QString& symbol, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

    void setColour(const QColor& colour);
    [[nodiscard]] const QColor& colour() const { return colour_; }
    [[nodiscard]] const QString& symbol() const { return symbol_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int iconOnlySide = 24;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] qreal symbolSide() const;

    QString symbol_;
    QColor colour_;
};
