"""A desktop notification server for the tests: it owns org.freedesktop.Notifications on a test's
session bus, answers GetCapabilities with what the test chose, reports every call it gets and, when
told, reports a click or a dismissal the way a real server does.

The server runs in a process of its own (bus_service); the test talks to it through
NotificationServer."""

import subprocess
import sys

import bus_service

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" name="app_name" direction="in"/>
      <arg type="u" name="replaces_id" direction="in"/>
      <arg type="s" name="app_icon" direction="in"/>
      <arg type="s" name="summary" direction="in"/>
      <arg type="s" name="body" direction="in"/>
      <arg type="as" name="actions" direction="in"/>
      <arg type="a{sv}" name="hints" direction="in"/>
      <arg type="i" name="expire_timeout" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" name="id" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""

# NotificationClosed reasons
DISMISSED = 2
CLOSED_BY_CALL = 3


class NotificationServer(bus_service.CallRecords, bus_service.ServiceProcess):
    """The server on the bus of `env`, with these capabilities; stop() ends it."""

    def __init__(self, env, capabilities=("actions", "body")):
        self._start_records()
        super().__init__(__file__, list(capabilities), env, "the notification server (%s)" % NAME)

    def click(self, number, token_tool=None):
        """The user clicks the notification: the "default" action, then it closes. With `token_tool` (a
        program printing a new activation token of the compositor) the server first sends the token for the
        click (ActivationToken), as a Wayland server does."""
        self.send({"click": number, "token_tool": token_tool})

    def dismiss(self, number):
        self.send({"dismiss": number})


def _serve(capabilities):
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import GLib

    state = {"connection": None, "next": 1, "open": set()}
    report = bus_service.report

    def emit(signal, signature, values):
        state["connection"].emit_signal(None, PATH, NAME, signal, GLib.Variant(signature, values))

    def close(number, reason):
        if number in state["open"]:
            state["open"].discard(number)
            emit("NotificationClosed", "(uu)", (number, reason))

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        arguments = parameters.unpack()
        if method == "GetCapabilities":
            report({"method": method})
            invocation.return_value(GLib.Variant("(as)", (list(capabilities),)))
        elif method == "Notify":
            app_name, replaces_id, app_icon, summary, body, actions, hints, timeout = arguments
            number = state["next"]
            state["next"] += 1
            state["open"].add(number)
            report({"method": method, "number": number, "app_name": app_name, "replaces_id": replaces_id,
                    "app_icon": app_icon, "summary": summary, "body": body, "actions": actions, "hints": hints,
                    "timeout": timeout})
            invocation.return_value(GLib.Variant("(u)", (number,)))
        elif method == "CloseNotification":
            report({"method": method, "number": arguments[0]})
            invocation.return_value(None)
            close(arguments[0], CLOSED_BY_CALL)
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("kelo-test", "kelo", "1.0", "1.2")))

    def on_order(order):
        if "click" in order:
            if order.get("token_tool"):
                token = subprocess.run([order["token_tool"]], capture_output=True, text=True, check=True).stdout
                emit("ActivationToken", "(us)", (order["click"], token.strip()))
            emit("ActionInvoked", "(us)", (order["click"], "default"))
            close(order["click"], DISMISSED)
        elif "dismiss" in order:
            close(order["dismiss"], DISMISSED)

    bus_service.serve(NAME, PATH, INTERFACE, on_call, on_order=on_order,
                      on_connection=lambda connection: state.update(connection=connection))


if __name__ == "__main__":
    _serve(sys.argv[1:])
