#pragma once

#include "NimbraApp/ViewModels/UninstallerTab.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <optional>

class UninstallerTabButton;

// The segmented capsule at the top of the uninstaller screen: one button per tab (installed
// applications, orphaned leftovers, command-line packages), each with a count badge once its list
// is known. It shows the state its owner gives it and reports every press of a tab, the active
// one included; it never changes the active tab itself. GUI thread only.
class UninstallerTabBarView : public QWidget {
    Q_OBJECT
public:
    // What the badges and the active tab are made of (read from the store by the owner).
    struct State {
        UninstallerTab activeTab = UninstallerTab::installed;
        int installedApps = 0;
        bool hasScannedOrphaned = false;
        int orphanedGroups = 0;
        bool cliToolsLoaded = false;
        int cliToolRecords = 0;
        friend bool operator==(const State&, const State&) = default;
    };

    explicit UninstallerTabBarView(QWidget* parent = nullptr);

    void setState(const State& state, AppLanguage language);
    [[nodiscard]] const State& state() const { return state_; }
    [[nodiscard]] QAbstractButton* button(UninstallerTab tab) const;

    // The installed tab counts only a list that holds applications; the orphaned tab shows its
    // count once a scan has finished and the command-line tab once a listing has, 0 included.
    [[nodiscard]] static std::optional<int> badgeCount(UninstallerTab tab, const State& state);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void tabPressed(UninstallerTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutButtons();
    [[nodiscard]] QRect capsuleRect() const;

    State state_;
    std::array<UninstallerTabButton*, 3> buttons_{};
};
