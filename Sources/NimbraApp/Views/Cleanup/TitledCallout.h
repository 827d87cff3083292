#pragma once

#include <QColor>
#include <QString>

class CalloutBox;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// A tinted box of the confirm step's summaries: its symbol and title, then what it means. The
// caller adds what it lists to the column, then calls finish() to put the content in the box.
struct TitledCallout {
    CalloutBox* box = nullptr;
    QWidget* content = nullptr;
    QVBoxLayout* column = nullptr;

    [[nodiscard]] static TitledCallout make(const QColor& tint, const QString& symbol, const QColor& symbolTint,
                                            const QColor& titleColour, const QString& title, const QString& explanation);
    // A box's title line: its symbol, then the title taking the rest of the width.
    [[nodiscard]] static QHBoxLayout* titleRow(const QString& symbol, const QColor& tint, int symbolSize, QWidget* title);
    // Puts the content in the box and hands the box over.
    CalloutBox* finish() const;
};
