#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// Debian's alternatives as update-alternatives records them: for each alternative (a link such as
// /usr/bin/vim, through /etc/alternatives/vim) every installed choice that may stand behind it.
namespace DebianAlternatives {

// The name of the alternative a link target names ("/etc/alternatives/vim" gives "vim"), for a
// target directly in the alternatives' folder as the installed system names it; empty otherwise.
[[nodiscard]] QString nameOf(const QString& linkTarget);

// The choices of an alternative's record, in its order ("/usr/bin/vim.basic", "/usr/bin/vim.gtk3");
// none when the text is not such a record (cut short, a line out of place). Pure.
[[nodiscard]] std::optional<QStringList> parseChoices(QByteArrayView record);

// The choices of the alternative of that name below the system root; none when its record is
// missing, unreadable or not one.
[[nodiscard]] std::optional<QStringList> choices(const FileURL& systemRoot, const QString& name);

} // namespace DebianAlternatives
