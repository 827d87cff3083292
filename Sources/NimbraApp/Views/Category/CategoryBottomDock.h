#pragma once

#include "NimbraApp/Views/Category/CategoryBottomDockModel.h"
#include "NimbraApp/Views/Design/GlassChromePanel.h"

class FittingLayout;
class GlassPillButton;
class PrimaryGlassButton;
class StyledLabel;

// The action bar at the foot of a category screen: what is selected here (and in other
// categories, which this category's cleanup leaves out), Select Safe, and Clean, which asks the
// main window to open the cleanup sheet for this category. Clean answers Ctrl+Shift+K and carries
// the object name "category-clean-button". One row when it fits, else the buttons on a row of
// their own at the trailing edge. GUI thread only.
class CategoryBottomDock : public GlassChromePanel {
    Q_OBJECT
public:
    explicit CategoryBottomDock(QWidget* parent = nullptr);

    void setModel(const CategoryBottomDockModel& model);
    [[nodiscard]] const CategoryBottomDockModel& model() const { return model_; }
    [[nodiscard]] GlassPillButton* selectSafeButton() const { return selectSafe_; }
    [[nodiscard]] PrimaryGlassButton* cleanButton() const { return clean_; }
    [[nodiscard]] StyledLabel* summaryLabel() const { return summary_; }
    [[nodiscard]] StyledLabel* otherSelectionsLabel() const { return others_; }
    [[nodiscard]] bool isOneRow() const;

    static constexpr const char* cleanButtonIdentifier = "category-clean-button";

Q_SIGNALS:
    void selectSafeRequested();
    void cleanRequested();

private:
    CategoryBottomDockModel model_;
    StyledLabel* summary_;
    StyledLabel* others_;
    GlassPillButton* selectSafe_;
    PrimaryGlassButton* clean_;
    FittingLayout* layout_;
};
