#pragma once

// What a widget shows, for the walks that look for words of the wrong language: every text item a
// widget draws, read by painting it on a device that keeps the texts and nothing else, and the
// words of those texts. Header only, for the suites that link the widgets.

#include <QAbstractScrollArea>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <map>

namespace DrawnTexts {

class TextCollectingEngine : public QPaintEngine {
public:
    TextCollectingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }

    QStringList texts;
};

class TextCollectingDevice : public QPaintDevice {
public:
    explicit TextCollectingDevice(QSize size) : size_(size) {}
    ~TextCollectingDevice() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }
    [[nodiscard]] const QStringList& texts() const { return engine_.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    mutable TextCollectingEngine engine_;
};

// Every text a widget draws at its current size, and its visible descendants' tooltips.
inline QStringList of(QWidget& widget)
{
    TextCollectingDevice device(widget.size());
    widget.render(&device);
    QStringList texts = device.texts();
    for (const QWidget* child : widget.findChildren<QWidget*>())
        if (child->isVisibleTo(&widget) && !child->toolTip().isEmpty())
            texts << child->toolTip();
    return texts;
}

// The widget as it stands, then every visible scrolling area in it scrolled through, so that what
// lies below the fold is read too.
inline QStringList scrolledThrough(QWidget& widget)
{
    QStringList texts = of(widget);
    for (QAbstractScrollArea* area : widget.findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible())
            continue;
        QScrollBar* bar = area->verticalScrollBar();
        const int step = std::max(1, area->viewport()->height() - 20);
        for (int value = bar->minimum(); value <= bar->maximum(); value += step) {
            bar->setValue(value);
            texts << of(*area->viewport());
            if (value == bar->maximum())
                break;
            value = std::min(value, bar->maximum() - step);
        }
        bar->setValue(bar->minimum());
    }
    return texts;
}

using WordMap = std::map<QString, QString>; // a word, and one text it was seen in

// Words of two letters or more, whole (a Vietnamese word with marks is one word, never a source of
// English-looking pieces), so that even a "vs" between two Vietnamese words is found. A run of
// characters that holds a path's or a name's marks (slash, dot, tilde, underscore, hyphen, digits,
// an ellipsis of a shortened name) is data shown as it is, and left out.
inline void addWords(WordMap& words, const QStringList& texts)
{
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    static const QRegularExpression dataMarks(QStringLiteral("[/.~_\\-@0-9\u2026]"));
    for (const QString& text : texts)
        for (const QString& chunk : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (!dataMarks.match(chunk).hasMatch())
                for (auto match = word.globalMatch(chunk); match.hasNext();)
                    words.emplace(match.next().captured(0), text);
}

// The words a screen in one language shows that only the other language's screens use: plain
// Latin letters seen in `english` too, also as the singular of an English word ("Artifact" of
// "Artifacts"), and not among the words the screens keep on purpose.
template <class KeptWords>
QStringList englishWordsIn(const WordMap& vietnamese, const WordMap& english, const KeptWords& kept)
{
    QStringList found;
    static const QRegularExpression plainLetters(QStringLiteral("^[A-Za-z]+$"));
    for (const auto& [word, text] : vietnamese)
        if ((english.count(word) != 0 || english.count(word + QLatin1Char('s')) != 0) && plainLetters.match(word).hasMatch()
            && kept.count(word) == 0)
            found << QStringLiteral("%1 in \"%2\"").arg(word, text);
    return found;
}

} // namespace DrawnTexts
