#pragma once

#include <QWidget>

#include <vector>

class DeveloperModuleChip;

// The six module chips in two columns (modules 1 and 2, 3 and 4, 5 and 6 side by side) whenever
// both chips of every row fit side by side at their natural width, else in one column in the same
// order. In two columns the chips of a row share its width equally, except that a chip never gets
// less than its natural width while the other can give way. Spacing 8 both ways. GUI thread only.
class DeveloperModuleGrid : public QWidget {
    Q_OBJECT
public:
    // The grid takes ownership of the chips.
    explicit DeveloperModuleGrid(std::vector<DeveloperModuleChip*> chips, QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<DeveloperModuleChip*>& chips() const { return chips_; }
    [[nodiscard]] bool fitsTwoColumns(int width) const;
    [[nodiscard]] bool isTwoColumns() const { return fitsTwoColumns(width()); }
    // Measures the chips again (after their texts changed) and places them.
    void refit();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

    static constexpr int spacing = 8;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void place();
    [[nodiscard]] int chipHeight() const;

    std::vector<DeveloperModuleChip*> chips_;
};
