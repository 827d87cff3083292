#pragma once

#include "NimbraApp/Views/MainWindow/SidebarItem.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"

#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <optional>

class AppLocalization;
class CleanerStore;
class GlassPillButton;
class QLabel;

// The header bar of the main window: the screen's title, the free-space line of the home volume
// and the one scan button (Stop while a scan runs). It lies directly on the window backdrop. The
// button starts a scan through the store or cancels the store's scan task; nothing else. GUI
// thread only; the store and the localization object outlive the bar.
class MainHeaderBar : public QWidget {
    Q_OBJECT
public:
    struct Action {
        bool stopsScan = false;
        QString label;
        QString symbol;
        QString tooltip;
        bool enabled = true;
        QString accessibilityID; // empty for none
        QKeySequence shortcut;
        friend bool operator==(const Action&, const Action&) = default;
    };

    MainHeaderBar(CleanerStore& store, AppLocalization& localization, QWidget* parent = nullptr);

    // The screen whose title is shown; none counts as the Overview.
    void setSelection(const std::optional<SidebarItem>& selection);
    // The name of the volume that holds the home folder, shown after the free space.
    void setVolumeName(const QString& name);

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] GlassPillButton* actionButton() const { return button_; }

    [[nodiscard]] static QString sectionTitle(const std::optional<SidebarItem>& selection, AppLanguage language);
    // Empty without a snapshot.
    [[nodiscard]] static QString subtitle(const std::optional<VolumeSpaceSnapshot>& volume, const QString& volumeName,
                                          AppLanguage language);
    [[nodiscard]] static Action action(bool isScanning, bool hasScanned, bool isCleaning, AppLanguage language);

private:
    void refresh();
    void trigger();

    CleanerStore& store_;
    AppLocalization& localization_;
    std::optional<SidebarItem> selection_;
    QString volumeName_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    GlassPillButton* button_ = nullptr;
    Action shown_;
};
