"""Installing an app for the current user and taking it away again."""

import contextlib
import fcntl
import os
import shutil

from .names import check_identifier
from .refusal import refuse


@contextlib.contextmanager
def installing():
    folder = os.path.join(user_dir("XDG_CACHE_HOME", ".cache"), "kelo-pack")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def staged_files(stage):
    for root, _, names in os.walk(stage):
        for name in names:
            yield os.path.relpath(os.path.join(root, name), stage)


def install_staged(stage, say):
    """Puts every staged file at its place (the stage mirrors the file system), each replaced
    whole; a failure takes away what this run put there."""
    placed, temporary = [], None
    try:
        for relative in sorted(staged_files(stage)):
            target = "/" + relative
            os.makedirs(os.path.dirname(target), exist_ok=True)
            temporary = target + ".kelo-pack-new"
            shutil.copy2(os.path.join(stage, relative), temporary)
            os.replace(temporary, target)
            placed.append(target)
    except OSError:
        for path in placed + [temporary]:
            with contextlib.suppress(OSError, TypeError):
                os.unlink(path)
        raise
    for target in placed:
        say("installed " + target)
    return placed


def user_dir(variable, fallback):
    value = os.environ.get(variable, "")
    return value if os.path.isabs(value) else os.path.join(os.path.expanduser("~"), fallback)


def written_by_the_app(login_item):
    """A login item the app wrote carries its mark; one the user made under that name is theirs."""
    try:
        with open(login_item, "rb") as f:
            return b"\nX-Kelo-Managed=true\n" in b"\n" + f.read(64 * 1024) + b"\n"
    except OSError:
        return False


def uninstall(identifier, say):
    """Removes what --install put in place for the app; its data and settings stay, as a package's do."""
    check_identifier(identifier)
    data = user_dir("XDG_DATA_HOME", ".local/share")
    places = [os.path.join(os.path.expanduser("~"), ".local", "bin", identifier),
              os.path.join(data, "applications", identifier + ".desktop"),
              os.path.join(data, "metainfo", identifier + ".metainfo.xml"),
              os.path.join(data, "dbus-1", "services", identifier + ".service")]
    login_item = os.path.join(user_dir("XDG_CONFIG_HOME", ".config"), "autostart", identifier + ".desktop")
    if written_by_the_app(login_item):
        places.append(login_item)
    icons = os.path.join(data, "icons", "hicolor")
    for size in (os.listdir(icons) if os.path.isdir(icons) else []):
        places += [os.path.join(icons, size, "apps", identifier + kind) for kind in (".png", ".svg")]
    removed = [place for place in places if os.path.lexists(place)]
    if not removed:
        refuse("no app %s is installed for this user" % identifier)
    for place in removed:
        os.unlink(place)
        say("removed " + place)
