#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Overview/WelcomeCardsModel.h"

#include <QPointer>

#include <functional>

class CapsuleLabel;
class CleanerStore;
class ElidedTextBlock;
class GlassPillButton;
class PlainButton;
class QLabel;

// The welcome page's right-hand card: a shortcut to the uninstaller with the installed-application
// summary, the scan modules with a shortcut to the settings, and the safety guarantee. Follows the
// store's scan roots, developer categories and the uninstaller's list of installed applications
// (a hint stands in for the summary until that list has been loaded). GUI thread only.
class QuickAccessSafetyCard : public CardSurface {
    Q_OBJECT
public:
    // `store` outlives the card.
    QuickAccessSafetyCard(CleanerStore* store, VolumeIdentity identity, std::function<void()> onOpenApps,
                          std::function<void()> onOpenSettings, QWidget* parent = nullptr);

    [[nodiscard]] WelcomeCardsModel::QuickAccess texts() const;
    [[nodiscard]] GlassPillButton* manageButton() const { return manage_; }
    [[nodiscard]] PlainButton* scanFolderButton() const { return scanFolders_; }
    [[nodiscard]] QString appsSubtitleText() const;
    [[nodiscard]] QString modulesTitleText() const;
    [[nodiscard]] QString scanFolderText() const;
    [[nodiscard]] QString volumeTagText() const;

protected:
    bool event(QEvent* event) override;

private:
    struct Row {
        QLabel* title = nullptr;
        ElidedTextBlock* subtitle = nullptr;
    };
    QWidget* makeRow(QWidget* parent, const QString& symbol, const QColor& tint, const QColor& fill, bool liveDot, Row& row,
                     const std::function<QWidget*(QWidget*)>& makeTrailing);
    QWidget* makeManage(QWidget* parent, const std::function<void()>& onOpenApps);
    QWidget* makeScanFolders(QWidget* parent, const std::function<void()>& onOpenSettings);
    void refresh();

    QPointer<CleanerStore> store_;
    VolumeIdentity identity_;
    QLabel* title_;
    QLabel* tag_;
    Row apps_;
    Row modules_;
    Row safety_;
    GlassPillButton* manage_;
    PlainButton* scanFolders_;
    CapsuleLabel* scanFolderPill_;
    CapsuleLabel* trashFirst_;
};
