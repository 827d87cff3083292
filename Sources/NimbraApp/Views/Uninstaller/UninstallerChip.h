#pragma once

#include <QAbstractButton>

// A filter chip of the uninstaller's lists: its title in caption medium on one line, padded 8 by
// 4, on a capsule; the current chip (checked) in accentText on accentSoft, the others in
// secondaryText on rowHover. Always at its ideal size. Checked is set by the owner, never by a
// click, so the chip reports the press and the list's state decides. GUI thread only.
class UninstallerChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit UninstallerChip(QWidget* parent = nullptr);

    void setCurrent(bool current);
    [[nodiscard]] bool isCurrent() const { return isChecked(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}
};
