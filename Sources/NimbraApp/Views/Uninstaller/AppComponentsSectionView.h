#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Uninstaller/Inventory/AppBundleInspection.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QWidget>

#include <vector>

class AppLeftoverRowView;
class CleanerStore;
class GlassPillButton;
class QHBoxLayout;
class QVBoxLayout;
class StatusBadge;
class StyledLabel;
class UninstallerLoadingView;
class WarningsDisclosure;

// The lower half of the application detail: the application's footprint (the figure its row in the
// list shows, with what else was found of it beside), what
// its files carry (login items, package records), a note about an uninstaller shipped with it, and
// its leftovers in component groups, each a leftover row with a tick box, with buttons to tick the
// safe ones or all of them. The group of packages only the application uses, and that of the
// packages that are other applications (named in its note), say once that the package manager
// removes them, and each has a button of its own to tick or clear the whole group. It reads the
// store and changes only the store's leftover selection; nothing is removed here. The detail pane calls refresh() when the store changed.
// GUI thread only; the store outlives the view.
class AppComponentsSectionView : public QWidget {
    Q_OBJECT
public:
    struct Section {
        AppComponentCategory category;
        std::vector<AppLeftoverItem> items;
        std::int64_t bytes = 0; // locked items included
    };
    struct MetadataLabel {
        QString title;
        QString symbol;
        QString help;
        friend bool operator==(const MetadataLabel&, const MetadataLabel&) = default;
    };

    explicit AppComponentsSectionView(CleanerStore* store, QWidget* parent = nullptr);

    void setApp(const InstalledAppRecord& app);
    void refresh();

    [[nodiscard]] static QString title(AppComponentCategory category, AppLanguage language);
    [[nodiscard]] static QString symbol(AppComponentCategory category);
    // The leftovers besides the packages: those not locked (locked ones stay on disk), in order.
    [[nodiscard]] static std::vector<AppLeftoverItem> otherComponents(const std::vector<AppLeftoverItem>& leftovers);
    // One section per category that has items, in category order; items in store order.
    [[nodiscard]] static std::vector<Section> groupedSections(const std::vector<AppLeftoverItem>& leftovers);
    [[nodiscard]] static std::vector<MetadataLabel> metadataLabels(const AppBundleInspection& inspection, AppLanguage language);
    // What the footprint's figure is made of, and what else was found.
    struct FootprintParts {
        std::int64_t appBytes = 0;
        int packages = 0; // packages only the application uses
        std::int64_t packageBytes = 0;
        int others = 0; // the other components found (otherComponents)
        std::int64_t otherBytes = 0;
    };
    // "<app> app", " + <bytes> in N packages only it uses" with such packages (the figure the list
    // shows), then " · N more components below (<bytes>)" with other components, which the figure
    // leaves out; singulars for exactly one.
    [[nodiscard]] static QString footprintSubtitle(const FootprintParts& parts, AppLanguage language);

    // What is shown, for tests and checks.
    [[nodiscard]] QString footprintTitleText() const;
    [[nodiscard]] QString footprintSubtitleText() const;
    [[nodiscard]] QString footprintTotalText() const;
    [[nodiscard]] bool showsFootprintAdminBadge() const;
    [[nodiscard]] QStringList chipTitles() const;
    [[nodiscard]] QString headerTitleText() const;
    [[nodiscard]] GlassPillButton* selectSafeButton() const { return selectSafe_; }
    [[nodiscard]] GlassPillButton* selectAllButton() const { return selectAll_; }
    [[nodiscard]] bool isLoadingShown() const;
    // What the loading line says: the inspection, or the package manager it waits for.
    [[nodiscard]] QString loadingText() const;
    [[nodiscard]] QString emptyText() const; // empty when the empty text is hidden
    [[nodiscard]] QStringList sectionTitles() const;
    [[nodiscard]] std::vector<AppLeftoverRowView*> rows() const;
    [[nodiscard]] QWidget* uninstallerNote() const { return uninstallerNote_; }
    [[nodiscard]] QWidget* receiptCard() const { return receiptCard_; }
    // The whole-group button and the note of the packages only the application uses; null without them.
    [[nodiscard]] GlassPillButton* packageGroupButton() const { return packageGroup_.button; }
    [[nodiscard]] StyledLabel* packageGroupNote() const { return packageGroup_.note; }
    // The same of the packages that are other applications; null without them.
    [[nodiscard]] GlassPillButton* otherAppsGroupButton() const { return otherAppsGroup_.button; }
    [[nodiscard]] StyledLabel* otherAppsGroupNote() const { return otherAppsGroup_.note; }
    [[nodiscard]] WarningsDisclosure* warnings() const { return warnings_; }

protected:
    bool event(QEvent* event) override;

private:
    void build();
    void refreshBanner();
    void refreshChips();
    void refreshNotes();
    void refreshHeader();
    void refreshSections();
    void rebuildSections();
    [[nodiscard]] AppLanguage language() const;
    [[nodiscard]] QWidget* makeSection(const Section& section);
    // A group of packages: a button to tick or clear it whole, and a note said once for its rows.
    struct PackageGroup {
        GlassPillButton* button = nullptr;
        StyledLabel* note = nullptr;
    };
    void addPackageGroupParts(const Section& section, QWidget* box, QHBoxLayout* header, QVBoxLayout* column);
    void refreshPackageGroup(AppComponentCategory category, const PackageGroup& group);

    CleanerStore* store_;
    InstalledAppRecord app_;
    QString sectionsKey_;

    StyledLabel* footprintTitle_ = nullptr;
    StyledLabel* footprintSubtitle_ = nullptr;
    StyledLabel* footprintTotal_ = nullptr;
    StatusBadge* footprintAdmin_ = nullptr;
    QWidget* chips_ = nullptr;
    QWidget* uninstallerNote_ = nullptr;
    StyledLabel* uninstallerText_ = nullptr;
    GlassPillButton* uninstallerReveal_ = nullptr;
    QWidget* header_ = nullptr;
    StyledLabel* headerTitle_ = nullptr;
    QWidget* headerButtons_ = nullptr;
    GlassPillButton* selectSafe_ = nullptr;
    GlassPillButton* selectAll_ = nullptr;
    UninstallerLoadingView* loading_ = nullptr;
    QWidget* sections_ = nullptr;
    QVBoxLayout* sectionsLayout_ = nullptr;
    StyledLabel* empty_ = nullptr;
    QWidget* receiptCard_ = nullptr;
    StyledLabel* receiptTitle_ = nullptr;
    StyledLabel* receiptIDs_ = nullptr;
    WarningsDisclosure* warnings_ = nullptr;
    PackageGroup packageGroup_;
    PackageGroup otherAppsGroup_;
};
