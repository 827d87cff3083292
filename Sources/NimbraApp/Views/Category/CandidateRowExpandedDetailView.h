#pragma once

#include "NimbraApp/Views/Category/CandidateRowModel.h"
#include "NimbraApp/Views/Design/RoundedBox.h"

#include <functional>

class CompactActionPill;
class SelectableText;
class StyledLabel;
class QTimer;

// The panel under an expanded candidate row: the full path, the longer description, the caution
// note of caution items, the modification date and removal method, and two actions: Copy Path
// (confirmed by "Copied" for 1.5 s after the latest copy) and Show in File Manager. The panel is made
// afresh each time its row is expanded, so the confirmation never outlives it. GUI thread only.
class CandidateRowExpandedDetailView : public RoundedBox {
    Q_OBJECT
public:
    CandidateRowExpandedDetailView(const CandidateRowModel& model, AppLanguage language, std::function<void()> onReveal,
                                   QWidget* parent = nullptr);

    // Replaces the clipboard's contents with the full path and shows the confirmation.
    void copyPath();
    [[nodiscard]] bool isCopied() const { return copied_; }

    [[nodiscard]] QString pathText() const;
    [[nodiscard]] std::optional<QString> detailsText() const;
    [[nodiscard]] QString footerText() const;
    [[nodiscard]] bool showsCautionNote() const { return cautionNote_ != nullptr; }
    [[nodiscard]] CompactActionPill* copyAction() const { return copy_; }
    [[nodiscard]] CompactActionPill* revealAction() const { return reveal_; }

    // "Modified " and the date, then the removal method, joined by " · ".
    [[nodiscard]] static QString footer(const CandidateRowModel& model, AppLanguage language);
    static constexpr int confirmationMilliseconds = 1500;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    void refreshCopyAction();
    void applyContrast();

    CandidateRowModel model_;
    AppLanguage language_;
    std::function<void()> onReveal_;
    bool copied_ = false;
    QTimer* resetTimer_;
    SelectableText* path_;
    SelectableText* details_ = nullptr;
    QWidget* cautionNote_ = nullptr;
    StyledLabel* footer_;
    CompactActionPill* copy_;
    CompactActionPill* reveal_ = nullptr;
};
