#pragma once

#include "NimbraApp/Views/Design/CalloutBox.h"

#include <QPointer>

class CleanerStore;
class GlassPillButton;
class QLabel;

// The notice that the system denies Full Disk Access, so totals may be too low, with a button to
// the privacy settings (the store's host action). Shown by BannerStack while access is denied.
// GUI thread only.
class FullDiskAccessBanner : public CalloutBox {
    Q_OBJECT
public:
    // `store` outlives the banner.
    explicit FullDiskAccessBanner(CleanerStore* store, QWidget* parent = nullptr);

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] GlassPillButton* settingsButton() const { return button_; }

protected:
    bool event(QEvent* event) override;

private:
    void refresh();

    QPointer<CleanerStore> store_;
    QWidget* message_;
    QLabel* title_;
    QLabel* detail_;
    GlassPillButton* button_;
};
