"""A tray host for the tests: it owns org.kde.StatusNotifierWatcher on a test's session bus and,
like a panel's tray, reads every item registered with it (its properties and its dbusmenu
layout), and clicks the icon or a menu item when told.

The host runs in its own process under an interpreter that has PyGObject (Debian's python3-gi);
the test talks to it through TrayHost: items and answers arrive as JSON lines on the host's
standard output, orders go as JSON lines to its standard input."""

import json
import os
import queue
import subprocess
import sys
import threading

import harness

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"

INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


class TrayHost:
    """The host on the bus of `env`; stop() ends it."""

    def __init__(self, env):
        self.process = subprocess.Popen([harness.gi_python(), os.path.abspath(__file__)], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self._items = queue.Queue()
        self._answers = queue.Queue()
        ready = queue.Queue()
        threading.Thread(target=self._read, args=(ready,), daemon=True).start()
        try:
            state = ready.get(timeout=10)
        except queue.Empty:
            state = "silent"
        if state != "ready":
            self.stop()
            raise RuntimeError("the tray host could not own %s (%s)" % (WATCHER, state))

    def _read(self, ready):
        for line in self.process.stdout:
            record = json.loads(line)
            if "state" in record:
                ready.put(record["state"])
            elif "item" in record:
                self._items.put(record["item"])
            else:
                self._answers.put(record)
        ready.put("gone")

    def next_item(self, timeout=15):
        """The next item registered with the watcher, as the host read it: its service, the
        registering connection, its properties (pixmaps as {width, height, argb hex}) and its
        menu (the root's children as {id, label, enabled, visible}) with the menu's properties."""
        try:
            return self._items.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("no item registered with the tray host") from None

    def activate(self, item):
        """A left click on the icon."""
        return self._order({"activate": item["service"]})

    def click(self, item, label):
        """A click on the menu item with this label."""
        ids = [entry["id"] for entry in item["menu"] if entry["label"] == label]
        if not ids:
            raise AssertionError("no menu item %r in %s" % (label, item["menu"]))
        return self._order({"click": [item["service"], ids[0]]})

    def _order(self, order, timeout=15):
        self.process.stdin.write(json.dumps(order) + "\n")
        self.process.stdin.flush()
        try:
            return self._answers.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("the tray host did not carry out %s" % order) from None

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


def _serve():
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    loop = GLib.MainLoop()
    state = {"connection": None, "items": []}

    def report(record):
        print(json.dumps(record), flush=True)

    def address(service, sender):
        # An item registers by bus name (its object at the usual path) or by object path.
        return (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")

    def call(name, path, interface, method, parameters, reply_type=None):
        return state["connection"].call_sync(name, path, interface, method, parameters,
                                             GLib.VariantType(reply_type) if reply_type else None,
                                             Gio.DBusCallFlags.NONE, 10000, None)

    def plain(value):
        if isinstance(value, GLib.Variant):
            return plain(value.unpack())
        if isinstance(value, dict):
            return {k: plain(v) for k, v in value.items()}
        if isinstance(value, (list, tuple)):
            return [plain(v) for v in value]
        return value

    def read_item(service, sender):
        name, path = address(service, sender)
        try:
            properties = call(name, path, "org.freedesktop.DBus.Properties", "GetAll", GLib.Variant("(s)", (ITEM,)),
                              "(a{sv})").unpack()[0]
            pixmaps = [{"width": w, "height": h, "argb": bytes(data).hex()} for w, h, data in properties["IconPixmap"]]
            properties["IconPixmap"] = pixmaps
            menu_path = properties["Menu"]
            menu_properties = call(name, menu_path, "org.freedesktop.DBus.Properties", "GetAll",
                                   GLib.Variant("(s)", (MENU,)), "(a{sv})").unpack()[0]
            revision, (root, root_properties, children) = call(
                name, menu_path, MENU, "GetLayout", GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
            menu = []
            for child in children:
                child_id, child_properties, _ = child
                menu.append({"id": child_id, "label": child_properties.get("label"),
                             "enabled": child_properties.get("enabled", True),
                             "visible": child_properties.get("visible", True)})
            report({"item": {"service": service, "sender": sender, "name": name, "properties": plain(properties),
                             "menu_path": menu_path, "menu_properties": plain(menu_properties), "menu": menu}})
        except GLib.Error as error:
            report({"item": {"service": service, "sender": sender, "error": error.message}})
        return False

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            state["items"].append(service)
            invocation.return_value(None)
            connection.emit_signal(None, WATCHER_PATH, WATCHER, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (service,)))
            GLib.idle_add(read_item, service, sender)
        else:
            invocation.return_value(None)

    def on_property(connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", state["items"])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def carry_out(order):
        try:
            if "activate" in order:
                name, path = address(order["activate"], None)
                call(name, path, ITEM, "Activate", GLib.Variant("(ii)", (0, 0)))
            elif "click" in order:
                service, item_id = order["click"]
                name, path = address(service, None)
                menu_path = call(name, path, "org.freedesktop.DBus.Properties", "Get",
                                 GLib.Variant("(ss)", (ITEM, "Menu")), "(v)").unpack()[0]
                call(name, menu_path, MENU, "Event",
                     GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)))
            report({"done": order, "error": None})
        except GLib.Error as error:
            report({"done": order, "error": error.message})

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
            carry_out(json.loads(line))
        return True

    def on_bus(connection, name):
        state["connection"] = connection
        connection.register_object(WATCHER_PATH, node.interfaces[0], on_call, on_property, None)

    Gio.bus_own_name(Gio.BusType.SESSION, WATCHER, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus,
                     lambda connection, name: report({"state": "ready"}),
                     lambda connection, name: (report({"state": "lost"}), loop.quit()))
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN |
                      GLib.IOCondition.HUP, on_order)
    loop.run()


if __name__ == "__main__":
    _serve()
