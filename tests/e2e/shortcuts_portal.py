"""The desktop portal's global shortcuts for the tests: the real frontend (xdg-desktop-portal) on a
test's session bus, with a backend of ours behind it that speaks org.freedesktop.impl.portal.GlobalShortcuts.
The backend reports each call it gets, answers BindShortcuts as the test chose and, on the test's
order, reports a bound shortcut's keys going down and up the way a compositor's backend does.

The frontend finds the backend by the .portal file in a folder of the test's (XDG_DESKTOP_PORTAL_DIR),
whose UseIn names the desktop the test sets in XDG_CURRENT_DESKTOP. The test's bus activates nothing,
so the backend is started first and the frontend reads it as it comes up."""

import os
import subprocess
import sys
import time
import unittest

import bus_service
import harness

FRONTEND = "/usr/libexec/xdg-desktop-portal"
FRONTEND_NAME = "org.freedesktop.portal.Desktop"
NAME = "org.freedesktop.impl.portal.desktop.kelotest"
DESKTOP = "kelotest"
PATH = "/org/freedesktop/portal/desktop"

INTERFACE = """
<node>
  <interface name="org.freedesktop.impl.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="s" name="app_id" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/><arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

# Response codes of a portal request
SUCCESS = 0
CANCELLED = 1


def write_portal_file(folder):
    """The folder the frontend reads (XDG_DESKTOP_PORTAL_DIR), naming our backend for DESKTOP."""
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "kelotest.portal"), "w") as f:
        f.write("[portal]\nDBusName=%s\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn=%s\n"
                % (NAME, DESKTOP))


class Frontend:
    """The real frontend on the bus of `env`, reading its backends from `portal_dir`; stop() ends it."""

    def __init__(self, env, portal_dir, log_path):
        if not os.path.exists(FRONTEND):
            raise unittest.SkipTest("xdg-desktop-portal is not installed (scripts/install-deps)")
        self.env = {**env, "XDG_DESKTOP_PORTAL_DIR": portal_dir, "XDG_CURRENT_DESKTOP": DESKTOP}
        self.log = open(log_path, "ab")
        self.process = subprocess.Popen([FRONTEND, "--replace"], env=self.env, stdout=self.log, stderr=self.log)
        deadline = time.monotonic() + 30
        while not name_has_owner(env, FRONTEND_NAME):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                with open(log_path, errors="replace") as f:
                    raise RuntimeError("the portal frontend did not come up: " + f.read()[-2000:])
            time.sleep(0.05)

    def stop(self):
        harness._stop(self.process)
        self.log.close()


def name_has_owner(env, name):
    answer = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name],
                            env=env, capture_output=True, text=True)
    return answer.stdout.split()[-1:] == ["true"]


# How the backend answers BindShortcuts
BIND = "bind"  # binds the preferred keys
REFUSE = "refuse"  # the user cancelled
KEYS_LATER = "keys-later"  # takes the shortcuts but lists none: the user sets keys in the desktop's settings


class Backend(bus_service.CallRecords, bus_service.ServiceProcess):
    """Our backend on the bus of `env`, answering BindShortcuts the way `answer` says."""

    def __init__(self, env, answer=BIND):
        self._start_records()
        super().__init__(__file__, [answer], env, "the shortcuts backend (%s)" % NAME)

    def press(self, shortcut_id):
        """The bound keys go down: Activated for every session that bound `shortcut_id`."""
        self.send({"signal": "Activated", "id": shortcut_id})

    def release(self, shortcut_id):
        self.send({"signal": "Deactivated", "id": shortcut_id})


def _serve(answer):
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import GLib

    state = {"connection": None, "bound": {}}  # session handle -> ids bound there
    report = bus_service.report

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        arguments = parameters.unpack()
        if method == "CreateSession":
            handle, session, app_id, options = arguments
            report({"method": method, "session": session, "app_id": app_id, "options": sorted(options)})
            state["bound"][session] = []
            # The 1.16 frontend passes on the session's shortcuts from the results, as KDE's backend sends them.
            invocation.return_value(GLib.Variant("(ua{sv})", (SUCCESS, {"shortcuts": GLib.Variant("a(sa{sv})", [])})))
        elif method == "BindShortcuts":
            handle, session, shortcuts, parent_window, options = arguments
            report({"method": method, "session": session, "shortcuts": [[i, dict(o)] for i, o in shortcuts],
                    "parent_window": parent_window})
            if answer == REFUSE:
                invocation.return_value(GLib.Variant("(ua{sv})", (CANCELLED, {})))
                return
            state["bound"][session] = [i for i, _ in shortcuts]
            bound = [] if answer == KEYS_LATER else [(i, {"description": GLib.Variant("s", o.get("description", "")),
                          "trigger_description": GLib.Variant("s", o.get("preferred_trigger", ""))})
                     for i, o in shortcuts]
            invocation.return_value(GLib.Variant("(ua{sv})", (SUCCESS, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})))
        elif method == "ListShortcuts":
            handle, session = arguments
            report({"method": method, "session": session})
            invocation.return_value(GLib.Variant("(ua{sv})", (SUCCESS, {})))

    def on_property(connection, sender, path, interface, name):
        return GLib.Variant("u", 1)

    def on_order(order):
        timestamp = GLib.get_monotonic_time() // 1000
        for session, ids in state["bound"].items():
            if order["id"] in ids:
                state["connection"].emit_signal(None, PATH, "org.freedesktop.impl.portal.GlobalShortcuts",
                                                order["signal"],
                                                GLib.Variant("(osta{sv})", (session, order["id"], timestamp, {})))
        report({"signal": order["signal"], "id": order["id"]})

    bus_service.serve(NAME, PATH, INTERFACE, on_call, on_property, on_order=on_order,
                      on_connection=lambda connection: state.update(connection=connection))


if __name__ == "__main__":
    _serve(sys.argv[1])
