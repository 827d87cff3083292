#pragma once

#include <QColor>
#include <QWidget>

// One symbol of the SymbolCatalog, tinted, centred in a square of the given side.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, const QColor& tint, int side, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& tint);
    [[nodiscard]] const QString& symbol() const { return symbol_; }
    [[nodiscard]] const QColor& tint() const { return tint_; }
    [[nodiscard]] QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor tint_;
    int side_;
};
