#pragma once

#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

class StyledLabel;

// The caution callout above a category's table: why caution items are unchecked, with the
// command-line sentence when one of them is removed by a command-line action. GUI thread only.
class CautionNoticeBanner : public CalloutBox {
    Q_OBJECT
public:
    explicit CautionNoticeBanner(QWidget* parent = nullptr);

    void setInputs(bool hasCliPrune, AppLanguage language);
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString bodyText() const;

private:
    StyledLabel* title_;
    StyledLabel* body_;
};
