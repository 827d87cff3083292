#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Metrics/CoreKind.h"
#include "NimbraCore/Models/Metrics/CoreTopology.h"

#include <QList>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class CoreBarsCanvasNSView;

// The per-core part of the CPU popover: a "Cores" header with a legend of the core kinds, a
// "Measuring…" text until the first per-core sample, and one bar per logical CPU, fast cores in
// the accent colour and frugal ones in mint. Built anew at every refill of the panel. GUI thread.
class CoreUsageSectionNSView : public QWidget {
    Q_OBJECT
public:
    CoreUsageSectionNSView(std::optional<CoreTopology> topology, std::vector<CoreKind> kinds, AppLanguage language,
                           QWidget* parent = nullptr);

    // One fraction per logical CPU, in CPU order.
    void update(const QList<double>& usage);

    [[nodiscard]] QLabel* legendLabel() const { return legendLabel_; }
    [[nodiscard]] QWidget* legendStack() const { return legendStack_; }
    [[nodiscard]] CoreBarsCanvasNSView* barsView() const { return barsView_; }
    [[nodiscard]] QLabel* measuringLabel() const { return measuringLabel_; }

    // A bar's width and the step between bars for n bars across a width; at least 2 wide.
    [[nodiscard]] static double barWidth(int count, double width);
    // The drawn share of a bar: at least 0.02 (an idle core still shows), at most 1.
    [[nodiscard]] static double drawnFraction(double usage);

private:
    [[nodiscard]] QWidget* makeLegend(const QColor& colour, const QString& text) const;
    void showLegend(int count);

    QLabel* legendLabel_;
    QWidget* legendStack_;
    CoreBarsCanvasNSView* barsView_;
    QLabel* measuringLabel_;
    std::optional<CoreTopology> topology_;
    std::vector<CoreKind> kinds_;
    AppLanguage language_;
};

// The bars of the per-core section, 40 pixels high, growing upwards from the bottom edge.
class CoreBarsCanvasNSView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedHeight = 40;
    static constexpr double gap = 3;

    explicit CoreBarsCanvasNSView(QWidget* parent = nullptr);

    void setUsage(const QList<double>& usage);
    [[nodiscard]] const QList<double>& usage() const { return usage_; }
    void setKinds(std::vector<CoreKind> kinds) { kinds_ = std::move(kinds); }
    // The fill colour of bar i: mint for a frugal core when every CPU has a kind, else the accent.
    [[nodiscard]] QColor barColor(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> usage_;
    std::vector<CoreKind> kinds_;
};
