#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <optional>

// The boxes that hold the settings rows: a rounded rectangle (continuous corners, or a capsule)
// filled with the card's subtle fill by default and outlined inside its edge by a 1-point border
// that follows the contrast setting (border, or borderStrong under increased contrast), unless
// the owner gives a colour of its own. The owner installs the layout; the margins are the box's
// contents margins. GUI thread only.
class SettingsInsetBox : public QWidget {
    Q_OBJECT
public:
    SettingsInsetBox(qreal cornerRadius, const QMargins& insets, QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    [[nodiscard]] const QColor& fill() const { return fill_; }
    // A colour kept whatever the contrast; none follows the contrast setting. Increased contrast
    // still turns a given colour strong when `strongUnderContrast` is set.
    void setBorderColour(std::optional<QColor> colour, bool strongUnderContrast = true);
    // The border as drawn now.
    [[nodiscard]] QColor borderColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    qreal radius_;
    QColor fill_;
    std::optional<QColor> border_;
    bool strongUnderContrast_ = true;
};
