#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

// The short message shown when neither a file manager nor the desktop's folder handler could show
// an item the user asked to see, so the click is never met with silence.
struct RevealUnavailableNotice {
    QString message;
    QString informativeText; // names the folder to open by hand

    [[nodiscard]] static RevealUnavailableNotice texts(const FileURL& item, AppLanguage language);
    // Shows the notice over the active window without blocking; it closes itself when dismissed.
    static void show(const RevealUnavailableNotice& notice);
};
