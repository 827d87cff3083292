#pragma once

#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QAbstractButton>

#include <functional>

class CapsuleLabel;
class StyledLabel;
class SymbolView;

// One globally installed package as a row of the package list, the whole row one button: a
// terminal symbol (a lock when the package cannot be uninstalled here), the name with a tag for
// its package manager and, for a linked package, a "linked" tag, the version below, and its size.
// Pressing it calls the owner's selection. The row can be handed another package when the list
// reuses it. GUI thread only.
class CLIToolRowView : public QAbstractButton {
    Q_OBJECT
public:
    explicit CLIToolRowView(QWidget* parent = nullptr);

    void setValues(const CLIToolRecord& record, bool isSelected, std::function<void()> onSelect, AppLanguage language);
    [[nodiscard]] const CLIToolRecord& record() const { return record_; }
    [[nodiscard]] bool isSelected() const { return selected_; }
    [[nodiscard]] bool isHovered() const { return hovered_; }

    // The whole package spoken: name, manager, ", version " and the version, the size, then
    // "locked" with the translated reason, then "linked"; never shortened.
    [[nodiscard]] static QString accessibilityText(const CLIToolRecord& record, AppLanguage language);
    [[nodiscard]] static QString linkedText(AppLanguage language);

    [[nodiscard]] QColor fill() const;
    [[nodiscard]] QColor borderColour() const;
    [[nodiscard]] qreal borderWidth() const;
    [[nodiscard]] QStringList tagTexts() const;
    [[nodiscard]] QString symbolName() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    CLIToolRecord record_;
    bool selected_ = false;
    bool hovered_ = false;
    std::function<void()> onSelect_;
    SymbolView* symbol_ = nullptr;
    StyledLabel* name_ = nullptr;
    CapsuleLabel* managerTag_ = nullptr;
    CapsuleLabel* linkedTag_ = nullptr;
    StyledLabel* version_ = nullptr;
    StyledLabel* size_ = nullptr;
};
