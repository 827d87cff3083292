#pragma once

// The files built into the program (Resources/NimbraApp.qrc, below ":/NimbraApp"). They are compiled
// into an object of the static NimbraApp library that no code refers to, which a link leaves out
// unless it is asked for by name: load() asks for it. Any thread; loading again changes nothing.
namespace AppResources {

void load();

} // namespace AppResources
