#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QWidget>

// One developer module of the developer card: a coloured dot, the module's name (shrunk down to
// 85 % of its size, then cut, when the chip is narrow) and a capsule with the module's state, on a
// subtle box outlined in the state's border colour. Read by accessibility as one element, name
// and state together. GUI thread only.
class DeveloperModuleChip : public QWidget {
    Q_OBJECT
public:
    enum class State { detected, forced, notFound };

    explicit DeveloperModuleChip(CleanupCategoryKind module, QWidget* parent = nullptr);

    // Detected when the module's tool was found; else forced while every module is switched on.
    [[nodiscard]] static State stateFor(bool detected, bool showAll);
    [[nodiscard]] static QString stateLabel(State state, AppLanguage language);

    [[nodiscard]] CleanupCategoryKind module() const { return module_; }
    [[nodiscard]] State state() const { return state_; }
    void setState(State state);
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString stateText() const;
    // The border as drawn now (borderStrong under increased contrast, whatever the state).
    [[nodiscard]] QColor borderColour() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void retitle();
    [[nodiscard]] QSize capsuleSize() const;

    CleanupCategoryKind module_;
    State state_ = State::notFound;
};
