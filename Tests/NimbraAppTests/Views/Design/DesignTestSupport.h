#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace DesignTest {

// Registers the interface font once per test process.
void useInterfaceFont();
// Lets queued events, timers and animations run for the given time.
void spin(int milliseconds);
// Delivers posted events (queued calls, deferred shows, layout requests, repaints) and due timers,
// round after round, until two rounds in a row find nothing posted: every layout started so far is
// done. It counts rounds, never time, so a loaded machine only makes it slower; for a check of
// geometry or painting right after a change. Running animations go on afterwards.
void settle();
// Where a gallery writes its pictures: $KORVANE_GALLERY_DIR when it is set (made if missing), else
// `scratch`.
QString galleryFolder(const QString& scratch);
// Runs the event loop until no finite animation below `root` has run for a short quiet spell
// (endless ones, such as a scan's pulse, do not count) and nothing but repaints is still posted
// (a reflow and what it queued are done), or the limit passes; false then.
bool settle(QWidget& root, int limitMilliseconds = 10000);
// Lays out and shows `widget`, then renders it (children and their effects included) at 1x.
QImage render(QWidget& widget);
// Distance between two colours, the largest channel difference (alpha included).
int colourDistance(QColor a, QColor b);
// The colour `over` composited onto an opaque `under` at its alpha.
QColor composite(QColor over, QColor under);

} // namespace DesignTest
