/*
 * Works out which part of a path below /etc is one separate item, as opposed to a folder that many
 * packages fill or a piece of the base system. Two fixed name tables drive the answer: one is
 * walked down folder by folder, the other is consulted just for names directly in /etc. The
 * function takes path components already in lower case and looks only at the names, so it never
 * touches the disk.
 */
#include "NimbraCore/Platform/Places/SystemLocations.h"

#include "NimbraCore/Platform/Places/NameSet.h"

#include <QSet>

namespace {

// Folders below /etc that many packages put their items in, as lower-cased paths below /etc.
const QSet<QString>& sharedEtcFolders()
{
    // A nested entry takes effect only if its parent is listed too, because the walk in
    // etcItemLength stops at the first prefix that is not here: "udev/rules.d" needs "udev".
    static const QSet<QString> folders = nameSet({
        "xdg", "xdg/autostart", "xdg/menus", "xdg/systemd", "systemd", "systemd/system", "systemd/user",
        "systemd/network", "default", "init.d", "cron.d", "cron.daily", "cron.hourly", "cron.weekly", "cron.monthly",
        "logrotate.d", "apparmor.d", "profile.d", "dbus-1", "dbus-1/system.d", "dbus-1/session.d", "x11",
        "x11/xsession.d", "x11/xorg.conf.d", "sudoers.d", "apt", "apt/sources.list.d", "apt/trusted.gpg.d",
        "apt/apt.conf.d", "apt/preferences.d", "apt/keyrings", "sysctl.d", "modprobe.d", "modules-load.d", "udev",
        "udev/rules.d", "security", "security/limits.d", "pam.d", "ld.so.conf.d", "bash_completion.d", "opt",
        "alternatives", "polkit-1", "polkit-1/rules.d", "polkit-1/localauthority", "networkmanager",
        "networkmanager/conf.d", "networkmanager/dispatcher.d", "menu", "fonts", "fonts/conf.d", "fonts/conf.avail",
        "ssl", "ssl/certs", "ca-certificates", "rc0.d", "rc1.d", "rc2.d", "rc3.d", "rc4.d", "rc5.d", "rc6.d",
        "rcs.d", "tmpfiles.d", "binfmt.d", "environment.d", "gconf", "gconf/schemas", "kernel",
        "kernel/postinst.d", "kernel/postrm.d", "initramfs-tools", "initramfs-tools/hooks", "grub.d",
        "update-motd.d", "network", "network/if-up.d", "network/if-down.d", "network/if-pre-up.d", "dhcp", "ppp",
        "sensors.d", "emacs", "emacs/site-start.d", "skel", "dpkg", "dpkg/dpkg.cfg.d", "selinux", "apparmor",
        "pulse", "pipewire", "wireplumber", "lightdm", "gdm3", "sddm.conf.d", "firewalld", "cups", "sane.d",
        "sane.d/dll.d", "ufw", "ufw/applications.d", "chromium.d", "opensc", "pki", "vulkan", "vulkan/icd.d",
        "glvnd", "glvnd/egl_vendor.d", "fwupd", "bluetooth", "avahi", "avahi/services", "gtk-2.0", "gtk-3.0", "gtk-4.0",
    });
    return folders;
}

// The base system's own files and folders directly in /etc.
const QSet<QString>& baseSystemEtcEntries()
{
    // These names protect everything below them as well: ssh/sshd_config stops at length 1 on
    // "ssh" and gets no item.
    static const QSet<QString> names = nameSet({
        "passwd", "shadow", "group", "gshadow", "subuid", "subgid", "sudoers", "sudo.conf", "hosts", "hostname",
        "hosts.allow", "hosts.deny", "fstab", "crypttab", "mtab", "resolv.conf", "nsswitch.conf", "os-release",
        "lsb-release", "debian_version", "machine-id", "localtime", "timezone", "locale.gen", "locale.conf",
        "locale.alias", "ld.so.cache", "ld.so.conf", "ld.so.preload", "profile", "bash.bashrc", "environment",
        "login.defs", "shells", "issue", "issue.net", "motd", "ssh", "pam.conf", "inittab", "adduser.conf",
        "deluser.conf", "mime.types", "mailcap", "services", "protocols", "networks", "host.conf", "gai.conf",
        "xattr.conf", "inputrc", "nanorc", "vim", "sysctl.conf", "modules", "rsyslog.conf", "logrotate.conf",
        "crontab", "anacrontab", "ethers", "rpc", "securetty", "ucf.conf", "mke2fs.conf", "e2scrub.conf",
        "libaudit.conf", "netconfig", "adjtime", "manpath.config", "magic", "magic.mime", "papersize", "printcap",
        "legal", "terminfo", "environment.d", "sgml", "xml", "perl", "python3", "ssl", "systemd", "xdg",
    });
    return names;
}

} // namespace

namespace SystemLocations {

// Returns how many leading components name the item, or none if there is no such item. For
// example, cron.d/foo gives 2, xdg/autostart/foo.desktop gives 3, and foo/bar/baz gives 1, the
// whole folder foo.
std::optional<qsizetype> etcItemLength(const QStringList& lowerComponents)
{
    qsizetype length = 1;
    // The size bound also ends the loop when the whole path is shared: mid() would go on returning
    // the same full list, which would match forever.
    while (length <= lowerComponents.size() && sharedEtcFolders().contains(lowerComponents.mid(0, length).join(u'/')))
        ++length;
    // An empty list or a path that is itself shared, such as xdg/autostart, runs past the end
    // here. That test must come first, since it keeps at() and the later front() within the list.
    // A hidden name such as cron.d/.placeholder is no item either.
    if (length > lowerComponents.size() || lowerComponents.at(length - 1).startsWith(u'.'))
        return std::nullopt;
    // A base name deeper down does not count, so default/locale still gives 2.
    if (length == 1 && baseSystemEtcEntries().contains(lowerComponents.front()))
        return std::nullopt;
    return length;
}

} // namespace SystemLocations
