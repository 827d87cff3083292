#pragma once

#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// The image of one status item: the metric's symbol on the left and its label on the right, 18
// pixels high, drawn in black on transparency as a mask that the item tints for its panel. The text
// slot is as wide as the metric's widest label, so an item keeps its width while its label stays
// within it. Images are cached per metric, at most 16 each; the whole cache is emptied when the
// backing scale changes. GUI thread only (static, unsynchronised state).
class MenuBarItemRenderer {
public:
    static constexpr int imageHeight = 18;
    static constexpr int symbolGap = 3;
    static constexpr int maximumImagesPerMetric = 16;

    // The largest device pixel ratio of the connected screens, else 2; never below 1.
    [[nodiscard]] static double currentBackingScale();
    [[nodiscard]] static double backingScale(const QList<double>& screenScales);

    // The item image for the label at the current scale; an absent label is drawn as "–". A label
    // drawn before at the same scale returns the cached image (same data).
    [[nodiscard]] static QImage image(StatusMetric metric, const std::optional<QString>& value);
    [[nodiscard]] static QImage image(StatusMetric metric, const std::optional<QString>& value, double scale);

    static void purge(StatusMetric metric);
    static void purgeAll();
    [[nodiscard]] static int cachedImageCount(StatusMetric metric);

    // The width of the text slot: the widest label's width, in whole pixels.
    [[nodiscard]] static int reservedTextWidth(StatusMetric metric);

private:
    [[nodiscard]] static QImage renderImage(StatusMetric metric, const QString& text, double scale);
};
