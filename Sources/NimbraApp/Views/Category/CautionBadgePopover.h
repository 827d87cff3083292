#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>
#include <QWidget>

#include <optional>

class RoundedBox;
class StyledLabel;

// The explanation a caution badge opens: a title, the item's note (translated and trimmed; none
// when blank) and why caution items are unchecked, in a column 284 points wide. The badge shows it
// as a popup; GUI thread only.
class CautionBadgePopover : public QWidget {
    Q_OBJECT
public:
    CautionBadgePopover(std::optional<QString> detail, bool isPermanent, AppLanguage language, QWidget* parent = nullptr);

    // The popover of a design-system caution badge, in the language of the badge's environment.
    // Suits DesignContext::makeCautionPopover.
    static QWidget* forBadge(const std::optional<QString>& detail, bool isPermanent, QWidget* parent);

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] std::optional<QString> noteText() const; // none when no note box is shown
    [[nodiscard]] QString bodyText() const;

    static constexpr int fixedWidth = 284;

    // Always 284 wide and as tall as the wrapped texts need.
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledLabel* title_;
    RoundedBox* noteBox_;
    StyledLabel* note_;
    StyledLabel* body_;
};
