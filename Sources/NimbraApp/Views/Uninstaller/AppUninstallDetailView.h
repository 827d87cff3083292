#pragma once

#include "NimbraApp/Shell/AppQuitResult.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppComponentsSectionView;
class CategoryCheckBox;
class CleanerStore;
class EmptyContentView;
class GlassPillButton;
class PrimaryGlassButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class StyledLabel;
class CapsuleLabel;

// The right-hand pane of the installed-applications tab: the selected application's header (icon,
// name, running badge, summary, quit and reveal buttons), its own files (one row for a package,
// each file with its own size for an application installed by hand), its components and leftovers, and a footer that says what an uninstall would do
// (or why it cannot run yet) beside the "Uninstall…" button. Without a selection it invites the
// user to pick an application. The pane removes nothing: the button asks the main window, through
// onUninstall, to confirm the uninstall in the cleanup sheet. It quits applications and reveals
// files through the store and its host. GUI thread only; the store outlives the pane.
class AppUninstallDetailView : public QWidget {
    Q_OBJECT
public:
    struct FooterStatus {
        QString text;
        QColor colour;
        friend bool operator==(const FooterStatus&, const FooterStatus&) = default;
    };

    AppUninstallDetailView(CleanerStore* store, std::function<void(const InstalledAppRecord&)> onUninstall,
                           QWidget* parent = nullptr);

    // Shows the store's current state.
    void refresh();

    // The list row's summary: "v" and the version, then the installation day, joined by " · ";
    // without either, the folder that holds the application's desktop entry.
    [[nodiscard]] static QString rowMetaLine(const InstalledAppRecord& app, AppLanguage language);
    // The header's summary: "Version " and the version, "Installed " and the day, and always the
    // folder of the desktop entry, joined by " · ".
    [[nodiscard]] static QString metaLine(const InstalledAppRecord& app, AppLanguage language);
    // What installed the application: its Debian package, Flatpak or snap (with where it came
    // from when known), or an install by the user.
    [[nodiscard]] static QString ownerLine(const InstalledAppRecord& app, AppLanguage language);
    // What the detail says of an application still running after a quit that ended so: it asks a
    // question the user answers; its windows were asked and it stays open; it runs in a terminal
    // (named where it could be told), where the user quits it; nothing could ask it, so the user
    // quits it; or it did not quit.
    [[nodiscard]] static QString quitFailureText(const QString& name, const AppQuitFailure& failure, AppLanguage language);
    // The footer's status line, first rule that applies: a system application; one whose removal
    // would take part of the system or another application along (`refusing`, its plan:
    // AppRemovalPlan::cannotGo), which cannot be uninstalled either; a running one whose
    // quit failed (quitFailureText); a running one; ready ("Frees" and the size, "Launcher only"
    // after it for a launcher whose program Korvane could not tell, with the administrator note for
    // `adminItems` > 0, for a package whose removal asks for approval, or for an application
    // installed by hand outside the home, which the administrator deletes for good); otherwise none.
    [[nodiscard]] static std::optional<FooterStatus> footerStatus(const InstalledAppRecord& app, bool running,
                                                                  std::optional<AppQuitFailure> quitFailure, bool ready,
                                                                  std::int64_t reclaimableBytes, int adminItems,
                                                                  AppLanguage language, const AppRemovalPlan* refusing = nullptr);

    // What is shown, for tests and checks.
    [[nodiscard]] bool showsEmptyState() const;
    [[nodiscard]] EmptyContentView* emptyState() const { return empty_; }
    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString metaText() const;
    // The owner's other launchers and its commands, one a line; empty when that block is hidden.
    [[nodiscard]] QString alsoInstallsText() const;
    // What the package manager removes with a Debian package's application, title then lines,
    // then what of its program stays; empty when that block is hidden.
    [[nodiscard]] QString removedWithText() const;
    // The choice to remove the program with it (AppRemovalPlan::offersProgram); none while hidden.
    [[nodiscard]] CategoryCheckBox* programCheck() const;
    [[nodiscard]] bool showsRunningBadge() const;
    [[nodiscard]] GlassPillButton* headerQuitButton() const { return headerQuit_; }
    [[nodiscard]] GlassPillButton* revealButton() const { return reveal_; }
    [[nodiscard]] GlassPillButton* footerQuitButton() const { return footerQuit_; }
    [[nodiscard]] PrimaryGlassButton* uninstallButton() const { return uninstall_; }
    [[nodiscard]] std::optional<QString> statusText() const;
    // The "App Files" rows, top to bottom, each as "name | what it is | size".
    [[nodiscard]] QStringList bundleRowTexts() const;
    // Why only the launcher goes (AppRemovalText::untoldProgramSentence); empty when hidden.
    [[nodiscard]] QString untoldProgramText() const;
    [[nodiscard]] AppComponentsSectionView* components() const { return components_; }

protected:
    bool event(QEvent* event) override;

private:
    void build();
    [[nodiscard]] QWidget* buildHeader(QWidget* parent);
    [[nodiscard]] QWidget* buildBody(QWidget* parent);
    [[nodiscard]] QWidget* buildProgramChoice(QWidget* parent);
    [[nodiscard]] QWidget* buildFooter(QWidget* parent);
    void refreshHeader(const InstalledAppRecord& app, bool running, bool quitting);
    void refreshBody(const InstalledAppRecord& app);
    void refreshBundleRows(const InstalledAppRecord& app);
    void refreshRemovedWith(const InstalledAppRecord& app);
    void refreshFooter(const InstalledAppRecord& app, bool running, bool quitting);
    void revealPart(int index);
    void setQuitTitle(GlassPillButton* button, bool quitting);
    void reveal();
    void quit();
    [[nodiscard]] AppLanguage language() const;
    [[nodiscard]] std::optional<InstalledAppRecord> app() const;

    CleanerStore* store_;
    std::function<void(const InstalledAppRecord&)> onUninstall_;

    QStackedLayout* stack_ = nullptr;
    EmptyContentView* empty_ = nullptr;
    QWidget* detail_ = nullptr;
    QLabel* icon_ = nullptr;
    StyledLabel* name_ = nullptr;
    CapsuleLabel* running_ = nullptr;
    StyledLabel* meta_ = nullptr;
    GlassPillButton* headerQuit_ = nullptr;
    GlassPillButton* reveal_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    StyledLabel* bundleTitle_ = nullptr;
    QWidget* bundleRows_ = nullptr;
    std::vector<FileURL> shownParts_;
    StyledLabel* untoldProgram_ = nullptr;
    QWidget* also_ = nullptr;
    StyledLabel* alsoTitle_ = nullptr;
    StyledLabel* alsoLines_ = nullptr;
    QWidget* removedWith_ = nullptr;
    StyledLabel* removedWithTitle_ = nullptr;
    StyledLabel* removedWithLines_ = nullptr;
    QWidget* programChoice_ = nullptr;
    CategoryCheckBox* programCheck_ = nullptr;
    StyledLabel* programTitle_ = nullptr;
    StyledLabel* programStays_ = nullptr;
    AppComponentsSectionView* components_ = nullptr;
    StyledLabel* status_ = nullptr;
    GlassPillButton* footerQuit_ = nullptr;
    PrimaryGlassButton* uninstall_ = nullptr;
};
