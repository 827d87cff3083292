#pragma once

#include "NimbraApp/Views/Health/HardwareHealthDetailsModel.h"

#include <QWidget>

#include <functional>

class ElidedTextLine;
class GlassPillButton;
class QLabel;

// The applications row at the foot of the hardware-health card: a tinted tile, the title over the
// count and size of the installed applications, and a "Manage" button that calls `onOpenApps`
// (no button without one). GUI thread only.
class HealthAppsRow : public QWidget {
    Q_OBJECT
public:
    HealthAppsRow(std::function<void()> onOpenApps, QWidget* parent = nullptr);

    void setTexts(const HardwareHealthDetailsModel::AppsRow& texts);
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString subtitleText() const;
    // Null when the row was made without a callback.
    [[nodiscard]] GlassPillButton* manageButton() const { return manage_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint_;
    QLabel* title_;
    ElidedTextLine* subtitle_;
    GlassPillButton* manage_ = nullptr;
};
