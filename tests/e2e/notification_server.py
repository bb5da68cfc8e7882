"""A desktop notification server for the tests: it owns org.freedesktop.Notifications on a test's
session bus, answers GetCapabilities with what the test chose, reports every call it gets and, when
told, reports a click or a dismissal the way a real server does.

The server runs in its own process under an interpreter that has PyGObject (Debian's python3-gi);
the test talks to it through NotificationServer: calls arrive as JSON lines on the server's
standard output, orders go as JSON lines to its standard input."""

import json
import os
import queue
import subprocess
import sys
import threading
import time

import harness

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
  </interface>
</node>
"""

# NotificationClosed reasons
DISMISSED = 2
CLOSED_BY_CALL = 3


class NotificationServer:
    """The server on the bus of `env`, with these capabilities; stop() ends it."""

    def __init__(self, env, capabilities=("actions", "body")):
        self.process = subprocess.Popen([harness.gi_python(), os.path.abspath(__file__), *capabilities], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self._calls = []
        self._lock = threading.Lock()
        self._ready = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        try:
            if self._ready.get(timeout=10) != "ready":
                raise RuntimeError("the notification server could not own " + NAME)
        except queue.Empty:
            self.stop()
            raise RuntimeError("the notification server did not start") from None

    def _read(self):
        for line in self.process.stdout:
            record = json.loads(line)
            if "state" in record:
                self._ready.put(record["state"])
                continue
            with self._lock:
                self._calls.append(record)
        self._ready.put("gone")

    def calls(self, method=None):
        """The calls received so far, oldest first, of one method or all."""
        with self._lock:
            return [call for call in self._calls if method is None or call["method"] == method]

    def wait_for_calls(self, method, count, timeout=10):
        deadline = time.monotonic() + timeout
        while len(self.calls(method)) < count:
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %d %s call(s), got %s" % (count, method, self.calls()))
            time.sleep(0.05)
        return self.calls(method)

    def click(self, number):
        """The user clicks the notification: the "default" action, then it closes."""
        self._order({"click": number})

    def dismiss(self, number):
        self._order({"dismiss": number})

    def _order(self, order):
        self.process.stdin.write(json.dumps(order) + "\n")
        self.process.stdin.flush()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for stream in (self.process.stdin, self.process.stdout):
            try:
                stream.close()
            except OSError:
                pass


def _serve(capabilities):
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    loop = GLib.MainLoop()
    state = {"connection": None, "next": 1, "open": set()}

    def report(record):
        print(json.dumps(record), flush=True)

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

    pending = bytearray()

    def on_order(channel, condition):
        chunk = os.read(sys.stdin.fileno(), 65536)
        if not chunk:
            loop.quit()
            return False
        pending.extend(chunk)
        while b"\n" in pending:
            line, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            order = json.loads(line)
            if "click" in order:
                emit("ActionInvoked", "(us)", (order["click"], "default"))
                close(order["click"], DISMISSED)
            elif "dismiss" in order:
                close(order["dismiss"], DISMISSED)
        return True

    def on_bus(connection, name):
        state["connection"] = connection
        connection.register_object(PATH, node.interfaces[0], on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus,
                     lambda connection, name: report({"state": "ready"}),
                     lambda connection, name: (report({"state": "lost"}), loop.quit()))
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN |
                      GLib.IOCondition.HUP, on_order)
    loop.run()


if __name__ == "__main__":
    _serve(sys.argv[1:])
