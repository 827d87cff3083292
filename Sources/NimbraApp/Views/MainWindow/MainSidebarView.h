#pragma once

#include "NimbraApp/Views/MainWindow/SidebarItem.h"
#include "NimbraApp/Views/MainWindow/SidebarItemRow.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class AppLocalization;
class CleanerStore;
class QScrollArea;
class QVBoxLayout;

// The navigation column on the leading edge of the main window: Overview, the seven general
// categories, the developer categories the store shows, the application uninstaller and Settings,
// each row with its size, selected count or application count. It only reads the store and the
// language; a click asks the window to change its selection (rowActivated), and the window passes
// the selection back with setSelection. GUI thread only; the store and the localization object
// outlive the sidebar.
class MainSidebarView : public QWidget {
    Q_OBJECT
public:
    struct RowTexts {
        QString helpText;
        QString accessibilityText;
        friend bool operator==(const RowTexts&, const RowTexts&) = default;
    };

    MainSidebarView(CleanerStore& store, AppLocalization& localization, QWidget* parent = nullptr);

    // Moves the highlight to the item's row (none: the Overview row), gliding when animated.
    void setSelection(const std::optional<SidebarItem>& selection, bool animated);
    [[nodiscard]] const std::optional<SidebarItem>& selection() const { return selection_; }

    // The row of an item, or null when the sidebar shows no row for it.
    [[nodiscard]] SidebarItemRow* row(const SidebarItem& item) const;
    // The items in display order.
    [[nodiscard]] std::vector<SidebarItem> items() const;
    // The widget that draws the shared selected pill.
    [[nodiscard]] QWidget* selectionPill() const;

    // The size to show for a kind: its summary's total when above zero, else none.
    [[nodiscard]] std::optional<std::int64_t> bytes(CleanupCategoryKind kind) const;
    // Tooltip and accessibility label of a row from its title, selected count and bytes, and size.
    // selectedSize, when not empty, stands for the selected size (one still counting).
    [[nodiscard]] static RowTexts rowTexts(const QString& title, int selectedCount, std::int64_t selectedBytes,
                                           std::optional<std::int64_t> bytes, AppLanguage language,
                                           const QString& selectedSize = {});

    // The narrowest the sidebar gets; it widens to show the longest title of its rows whole, up to
    // the limit the window sets (none: no limit). A title that still does not fit is shortened,
    // whole in the row's tooltip.
    static constexpr int sidebarWidth = 236;
    void setWidthLimit(int limit);
    // The general categories, in their fixed order.
    static const std::vector<CleanupCategoryKind>& cleanupKinds();

Q_SIGNALS:
    void rowActivated(const SidebarItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        SidebarItem item;
        SidebarItemRow::Content content;
    };
    class SelectionPill;

    [[nodiscard]] std::vector<Entry> makeEntries(AppLanguage language) const;
    [[nodiscard]] Entry categoryEntry(CleanupCategoryKind kind, AppLanguage language) const;
    [[nodiscard]] Entry applicationsEntry(AppLanguage language) const;
    [[nodiscard]] Entry plainEntry(const SidebarItem& item, const QString& title, const QString& symbol,
                                   bool showActiveDot, const QString& accessibilityID, AppLanguage language) const;
    [[nodiscard]] bool isSelected(const SidebarItem& item) const;
    void refresh();
    void rebuildColumn(const std::vector<Entry>& entries);
    void fitWidth();
    void applyWidth();
    void fitColumnMargin();
    static constexpr int columnMargin = 10;
    [[nodiscard]] QWidget* sectionLabel(const QString& text);
    SidebarItemRow* addRow(QVBoxLayout* layout, const Entry& entry);
    void placePill(bool animated);
    void revealSelectedRow();

    CleanerStore& store_;
    AppLocalization& localization_;
    std::optional<SidebarItem> selection_;
    std::vector<CleanupCategoryKind> shownDeveloperKinds_;
    std::optional<AppLanguage> builtLanguage_;
    int neededWidth_ = sidebarWidth;
    int widthLimit_ = QWIDGETSIZE_MAX;
    QHash<SidebarItem, SidebarItemRow*> rows_;
    std::vector<SidebarItem> order_;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* bottomLayout_ = nullptr;
    SelectionPill* pill_ = nullptr;
    QPointer<SidebarItemRow> pillRow_;
};
