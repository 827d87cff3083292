#pragma once

class QScrollBar;

// Gives a scroll bar the design's slim look: a thin rounded handle, darker than what lies under it,
// without arrows on a clear track, so it marks that more content lies beyond the edge without
// boxing it in (the platform's bar draws a light handle on a grey groove, which reads inverted).
void makeSlim(QScrollBar* bar);
