#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace DesignTest {

// Registers the interface font once per test process.
void useInterfaceFont();
// Lets queued events, timers and animations run for the given time.
void spin(int milliseconds);
// Runs the event loop until no finite animation below `root` has run for a short quiet spell
// (endless ones, such as a scan's pulse, do not count), or the limit passes; false then.
bool settle(QWidget& root, int limitMilliseconds = 10000);
// Lays out and shows `widget`, then renders it (children and their effects included) at 1x.
QImage render(QWidget& widget);
// Distance between two colours, the largest channel difference (alpha included).
int colourDistance(QColor a, QColor b);
// The colour `over` composited onto an opaque `under` at its alpha.
QColor composite(QColor over, QColor under);

} // namespace DesignTest
