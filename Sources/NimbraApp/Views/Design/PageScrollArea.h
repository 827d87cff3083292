#pragma once

class QScrollArea;
class QWidget;

// A borderless vertical scroll area over `content` (it takes ownership) with the slim bar, through
// which what lies under it shows: the window's backdrop, or the card it sits on. It is no stop of
// the keyboard of its own: the content's controls take it, and it scrolls to the one that has it.
// GUI thread only.
[[nodiscard]] QScrollArea* pageScrollArea(QWidget* content, QWidget* parent = nullptr);
