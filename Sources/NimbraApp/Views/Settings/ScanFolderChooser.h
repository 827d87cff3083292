#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

// The modal folder chooser of the scan-folders section: several folders, no files.
namespace ScanFolderChooser {

struct Request {
    QString confirmTitle; // the accept button
    QString message;      // what to choose, shown as the chooser's title
    FileURL startFolder;  // where the chooser opens; empty for its default
};

// Returns the chosen folders in a stable order, or none when the user cancelled. Blocks the GUI
// thread while it runs (a nested event loop); the caller must expect to be deleted meanwhile.
using Choose = std::function<std::optional<std::vector<FileURL>>(QWidget* parent, const Request& request)>;

// The desktop's chooser: a Qt file dialog limited to folders that allows selecting several.
[[nodiscard]] Choose live();

} // namespace ScanFolderChooser
