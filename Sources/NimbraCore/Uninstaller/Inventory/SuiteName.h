#pragma once

#include <QString>

#include <optional>
#include <vector>

// The name of an application row made of several launchers of which none stands for the owner
// alone (a suite: LibreOffice's launchers each run "libreoffice" with another option): the package
// they are all listed in, as apt names it, else the words all their names begin with ("LibreOffice"
// of "LibreOffice Writer", "LibreOffice Calc" and "LibreOffice"). Pure; any thread.
namespace SuiteName {

struct Launcher {
    QString name;     // its Name, as the row would show it
    QString listedBy; // the package that lists it, as apt names it; empty when none does
};

// None when the launchers share neither a package nor a first word.
[[nodiscard]] std::optional<QString> of(const std::vector<Launcher>& launchers);

} // namespace SuiteName
