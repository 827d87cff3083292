#pragma once

#include "NimbraApp/ViewModels/ScanModuleStatus.h"
#include "NimbraApp/Views/Overview/ScanProgressCardModel.h"

#include <QWidget>

class ActivitySpinner;
class AnimatedSegmentBar;
class ElidedTextLine;
class QLabel;
class SymbolView;

// One scan module in the live scan card: its status icon, title, phase or result, and small
// telemetry (its own bar, items done, bytes found and how long it has run, or how long it took).
// One accessibility element combining its texts. GUI thread only.
class ScanModuleRow : public QWidget {
    Q_OBJECT
public:
    explicit ScanModuleRow(QWidget* parent = nullptr);

    void setModule(const ScanModuleStatus& module);
    // Shows a running module's time anew; the card calls it once a second.
    void tick();
    [[nodiscard]] const ScanModuleStatus& module() const { return module_; }
    [[nodiscard]] ScanProgressCardModel::Module shownModule() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] QStringList telemetryTexts() const;

    // What a row shows of a module, with its phase in the interface language.
    [[nodiscard]] static ScanProgressCardModel::Module shown(const ScanModuleStatus& module, AppLanguage language);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();

    ScanModuleStatus module_;
    ActivitySpinner* spinner_;
    SymbolView* statusSymbol_;
    QLabel* title_;
    ElidedTextLine* subtitle_;
    AnimatedSegmentBar* bar_;
    QLabel* count_;
    QLabel* found_;
    QLabel* duration_;
};
