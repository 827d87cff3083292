#pragma once

#include <QWidget>

class QLabel;
class SymbolView;

// The placeholder for content that is not there yet: a large muted symbol over a title and a
// description, centred. GUI thread only.
class EmptyContentView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyContentView(const QString& symbol, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& description);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString description() const;

private:
    SymbolView* symbol_;
    QLabel* title_;
    QLabel* description_;
};
