#pragma once

#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class AppLeftoverRowView;
class CleanerStore;
class EmptyContentView;
class GlassPillButton;
class PrimaryGlassButton;
class QStackedLayout;
class QVBoxLayout;
class StyledLabel;
class SymbolView;
class UninstallerLoadingView;

// The detail of the command-line tab: the selected package's identity and a button that reveals
// its install folder, a banner when it cannot be uninstalled here, a note for a linked package,
// the commands it installs, its configuration and cache folders (none ticked at first), and a
// footer with what an uninstall frees beside "Uninstall…", which hands the package and the ticked
// folders to the main window through onUninstall. Nothing is removed here. GUI thread only; the
// store outlives the pane.
class CLIToolDetailView : public QWidget {
    Q_OBJECT
public:
    using Uninstall = std::function<void(const CLIToolRecord&, const std::vector<AppLeftoverItem>&)>;

    CLIToolDetailView(CleanerStore* store, Uninstall onUninstall, QWidget* parent = nullptr);

    void refresh();

    // "Homebrew · 1.2 · 3 MB".
    [[nodiscard]] static QString metaLine(const CLIToolRecord& record, AppLanguage language);

    [[nodiscard]] bool showsPlaceholder() const;
    [[nodiscard]] EmptyContentView* placeholder() const { return placeholder_; }
    [[nodiscard]] QString nameText() const;
    [[nodiscard]] QString metaText() const;
    [[nodiscard]] GlassPillButton* revealButton() const { return reveal_; }
    [[nodiscard]] QWidget* lockBanner() const { return lockBanner_; }
    [[nodiscard]] QString lockBannerText() const;
    [[nodiscard]] QWidget* linkedNote() const { return linkedNote_; }
    [[nodiscard]] QString commandsText() const;
    [[nodiscard]] QWidget* leftoversSection() const { return leftovers_; }
    [[nodiscard]] QString leftoversTitleText() const;
    [[nodiscard]] bool showsLeftoversLoading() const;
    [[nodiscard]] QString leftoversMessageText() const; // the hint or the none-found text shown
    [[nodiscard]] std::vector<AppLeftoverRowView*> rows() const;
    [[nodiscard]] std::optional<QString> statusText() const;
    [[nodiscard]] PrimaryGlassButton* uninstallButton() const { return uninstall_; }

protected:
    bool event(QEvent* event) override;

private:
    void build();
    [[nodiscard]] QWidget* buildHeader(QWidget* parent);
    [[nodiscard]] QWidget* buildContent(QWidget* parent);
    [[nodiscard]] QWidget* buildFooter(QWidget* parent);
    void refreshHeader(const CLIToolRecord& record);
    void refreshContent(const CLIToolRecord& record);
    void refreshLeftovers();
    void refreshFooter(const CLIToolRecord& record);
    [[nodiscard]] AppLanguage language() const;

    CleanerStore* store_;
    Uninstall onUninstall_;
    QString rowsKey_;

    QStackedLayout* stack_ = nullptr;
    EmptyContentView* placeholder_ = nullptr;
    QWidget* detail_ = nullptr;
    SymbolView* icon_ = nullptr;
    StyledLabel* name_ = nullptr;
    StyledLabel* meta_ = nullptr;
    StyledLabel* path_ = nullptr;
    GlassPillButton* reveal_ = nullptr;
    QWidget* lockBanner_ = nullptr;
    StyledLabel* lockText_ = nullptr;
    QWidget* linkedNote_ = nullptr;
    StyledLabel* linkedText_ = nullptr;
    StyledLabel* commandsTitle_ = nullptr;
    StyledLabel* commands_ = nullptr;
    QWidget* leftovers_ = nullptr;
    StyledLabel* leftoversTitle_ = nullptr;
    UninstallerLoadingView* leftoversLoading_ = nullptr;
    StyledLabel* leftoversMessage_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    StyledLabel* status_ = nullptr;
    PrimaryGlassButton* uninstall_ = nullptr;
};
