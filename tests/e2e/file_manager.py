"""A file manager for the tests: it owns org.freedesktop.FileManager1 on a test's session bus and
only reports what it is asked to show. It runs in a process of its own (bus_service)."""

import queue

import bus_service

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"

INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""


class FileManager(bus_service.ServiceProcess):
    """The file manager on the bus of `env`; stop() ends it."""

    def __init__(self, env):
        self._shown = queue.Queue()
        super().__init__(__file__, [], env, "the file manager (%s)" % NAME)

    def received(self, record):
        self._shown.put(record)

    def next_shown(self, timeout=30):
        """[method, uris] of the next request."""
        try:
            return self._shown.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("nothing was shown in the file manager") from None


def _serve():
    def on_call(connection, sender, path, interface, method, parameters, invocation):
        bus_service.report([method, parameters.unpack()[0]])
        invocation.return_value(None)

    bus_service.serve(NAME, PATH, INTERFACE, on_call)


if __name__ == "__main__":
    _serve()
