#pragma once

class QScrollBar;

// Gives a vertical scroll bar the design's slim look: a thin rounded handle without arrows on a
// clear track, so it marks that more content lies beyond the edge without boxing it in.
void makeSlim(QScrollBar* bar);
