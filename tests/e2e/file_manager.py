"""A file manager on the session bus that only records what it is asked to show.
Run as a program: prints each ShowItems call's URIs as one JSON line on standard output."""

import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""


def main():
    loop = GLib.MainLoop()
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        print(json.dumps([method, parameters.unpack()[0]]), flush=True)
        invocation.return_value(None)

    def on_bus(connection, name):
        connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], on_call, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                     on_bus, lambda *a: print("ready", flush=True), lambda *a: loop.quit())
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
