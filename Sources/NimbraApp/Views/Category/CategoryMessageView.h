#pragma once

#include "NimbraApp/Views/Design/GlassPanel.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class GlassButton;
class StyledLabel;
class SymbolView;
class WarningsDisclosure;
class QLabel;

// One of the message faces of a category's content area (not scanned, nothing found, a filter or
// a search that hides everything): a symbol or the category emblem, a title, a description, at
// most one button and, for an empty category, the scan warnings; centred on the raised card
// surface, padded 22. GUI thread only.
class CategoryMessageView : public GlassPanel {
    Q_OBJECT
public:
    struct Content {
        QString symbol;
        std::optional<QColor> emblemColour; // the category emblem instead of a plain symbol
        QString title;
        QString description;
        QString buttonTitle;                // empty: no button
        QString buttonSymbol;
        bool primaryButton = false;         // the prominent style instead of the pill style
        bool buttonEnabled = true;
        QStringList warnings;
    };

    explicit CategoryMessageView(QWidget* parent = nullptr);

    void setContent(const Content& content);
    [[nodiscard]] const Content& content() const { return content_; }
    [[nodiscard]] GlassButton* button() const { return button_; }
    [[nodiscard]] WarningsDisclosure* warnings() const { return warnings_; }

Q_SIGNALS:
    void buttonClicked();

private:
    Content content_;
    QWidget* emblem_;
    SymbolView* symbol_;
    StyledLabel* title_;
    StyledLabel* description_;
    QWidget* buttonHolder_;
    GlassButton* button_ = nullptr;
    WarningsDisclosure* warnings_;
};
