#pragma once

#include <QStringView>

// What a desktop entry's Categories say its program is. Pure; any thread.
namespace ProgramCategories {

// Whether the categories ("GTK;Graphics;RasterGraphics;") name the kind of program it is: a main
// category of the menu other than Network (AudioVideo, Audio, Video, Development, Education, Game,
// Graphics, Office, Science, Settings, System, Utility), or, with Network, a kind of network program
// that keeps no conversations (WebBrowser, FileTransfer, P2P, RemoteAccess, Dialup, Feed,
// WebDevelopment, Monitor).
//
// Network is a menu, not a kind: chat, mail and browsers all sit in it, and a menu editor files
// whatever the user puts in its "Internet" menu as "Network;" alone. Nor does a toolkit or desktop
// (GTK, Qt, KDE, GNOME), ConsoleOnly, a vendor's own X- category or a misspelt one tell anything.
// Compared exactly, as the menu compares them. Whether a category marks a conversation program is
// ConversationPrograms' question, and comes first.
[[nodiscard]] bool nameAKindOfProgram(QStringView categories);

} // namespace ProgramCategories
