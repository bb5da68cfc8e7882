"""A tray host for the tests: it owns org.kde.StatusNotifierWatcher on a test's session bus and,
like a panel's tray, reads every item registered with it (its properties and its dbusmenu
layout), and clicks the icon or a menu item when told.

The host runs in a process of its own (bus_service); the test talks to it through TrayHost."""

import queue
import subprocess

import bus_service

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


class TrayHost(bus_service.ServiceProcess):
    """The host on the bus of `env`; stop() ends it."""

    def __init__(self, env):
        self._items = queue.Queue()
        self._answers = queue.Queue()
        self._icons = queue.Queue()
        super().__init__(__file__, [], env, "the tray host (%s)" % WATCHER)

    def received(self, record):
        if "icon" in record:
            self._icons.put(record["icon"])
        else:
            (self._items if "item" in record else self._answers).put(record.get("item", record))

    def next_icon(self, timeout=15):
        """The icon an item showed after it said it had a new one (NewIcon): its IconName and
        IconPixmap (as in next_item)."""
        try:
            return self._icons.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("no item told the tray host of a new icon") from None

    def next_item(self, timeout=15):
        """The next item registered with the watcher, as the host read it: its service, the
        registering connection, its properties (pixmaps as {width, height, argb hex}) and its
        menu (the root's children as {id, label, enabled, visible}) with the menu's properties."""
        try:
            return self._items.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("no item registered with the tray host") from None

    def activate(self, item, token_tool=None):
        """A left click on the icon. With `token_tool` (a program printing a new activation token of the
        compositor), the host first hands the item the token, as a Wayland panel does."""
        return self._order({"activate": item["service"], "token_tool": token_tool})

    def click(self, item, label, token_tool=None):
        """A click on the menu item with this label (a token first, as for activate)."""
        ids = [entry["id"] for entry in item["menu"] if entry["label"] == label]
        if not ids:
            raise AssertionError("no menu item %r in %s" % (label, item["menu"]))
        return self._order({"click": [item["service"], ids[0]], "token_tool": token_tool})

    def _order(self, order, timeout=15):
        self.send(order)
        try:
            return self._answers.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("the tray host did not carry out %s" % order) from None


def _serve():
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    state = {"connection": None, "items": []}
    report = bus_service.report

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

    def pixmaps(value):
        return [{"width": w, "height": h, "argb": bytes(data).hex()} for w, h, data in value]

    def read_icon(name, path):
        try:
            icon = {key: call(name, path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (ITEM, key)),
                              "(v)").unpack()[0] for key in ("IconName", "IconPixmap")}
            icon["IconPixmap"] = pixmaps(icon["IconPixmap"])
            report({"icon": icon})
        except GLib.Error as error:
            report({"icon": {"error": error.message}})
        return False

    def read_item(service, sender):
        name, path = address(service, sender)
        try:
            properties = call(name, path, "org.freedesktop.DBus.Properties", "GetAll", GLib.Variant("(s)", (ITEM,)),
                              "(a{sv})").unpack()[0]
            properties["IconPixmap"] = pixmaps(properties["IconPixmap"])
            # Like a panel, read the icon again whenever the item says it changed.
            state["connection"].signal_subscribe(
                sender, ITEM, "NewIcon", path, None, Gio.DBusSignalFlags.NONE,
                lambda *args: GLib.idle_add(read_icon, name, path))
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

    def hand_token(name, path, tool):
        if tool:
            token = subprocess.run([tool], capture_output=True, text=True, check=True).stdout.strip()
            call(name, path, ITEM, "ProvideXdgActivationToken", GLib.Variant("(s)", (token,)))

    def carry_out(order):
        try:
            if "activate" in order:
                name, path = address(order["activate"], None)
                hand_token(name, path, order.get("token_tool"))
                call(name, path, ITEM, "Activate", GLib.Variant("(ii)", (0, 0)))
            elif "click" in order:
                service, item_id = order["click"]
                name, path = address(service, None)
                hand_token(name, path, order.get("token_tool"))
                menu_path = call(name, path, "org.freedesktop.DBus.Properties", "Get",
                                 GLib.Variant("(ss)", (ITEM, "Menu")), "(v)").unpack()[0]
                call(name, menu_path, MENU, "Event",
                     GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("i", 0), 0)))
            report({"done": order, "error": None})
        except (GLib.Error, subprocess.CalledProcessError) as error:
            report({"done": order, "error": str(error)})

    bus_service.serve(WATCHER, WATCHER_PATH, INTERFACE, on_call, on_property, carry_out,
                      lambda connection: state.update(connection=connection))


if __name__ == "__main__":
    _serve()
