#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A horizontal fill bar with rounded ends, 6 pixels high, whose colour warns at thresholds that
// depend on what it measures. GUI thread only.
class UsageBarNSView : public QWidget {
    Q_OBJECT
public:
    enum class Mode {
        highIsWarning,       // a load: orange from 0.75, red from 0.9
        lowBatteryIsWarning, // a charge: orange up to 0.2, red up to 0.1
        batteryHealth,       // a capacity: orange below 0.85, red below 0.8
    };

    static constexpr int fixedHeight = 6;

    explicit UsageBarNSView(QWidget* parent = nullptr);

    void setFraction(double fraction);
    [[nodiscard]] double fraction() const { return fraction_; }
    void setMode(Mode mode);
    [[nodiscard]] Mode mode() const { return mode_; }
    // Replaces the colour rule.
    void setOverrideColor(std::optional<QColor> colour);

    // The fill's colour for a fraction already limited to 0...1.
    [[nodiscard]] static QColor barColor(double fraction, Mode mode);
    // The fill's width: 0 for an empty bar, else the fraction of the width but at least 0.6 of the
    // height, never more than the width. NaN counts as 0.
    [[nodiscard]] static double fillWidth(double fraction, double width, double height);
    [[nodiscard]] QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    Mode mode_ = Mode::highIsWarning;
    std::optional<QColor> overrideColor_;
};
