"""Services on a test's session bus (a notification server, a tray host, a file manager), each in a
process of its own under a Python that has PyGObject (Debian's python3-gi). The test reads what a
service reports as JSON lines on its standard output and gives it orders as JSON lines on its
standard input."""

import json
import os
import queue
import subprocess
import sys
import threading
import time

import harness


class ServiceProcess:
    """The test's side: starts `script` on the bus of `env` and returns once it owns its name.
    Subclasses take the service's reports in received()."""

    def __init__(self, script, args, env, what):
        self.process = subprocess.Popen([harness.gi_python(), os.path.abspath(script), *args], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        ready = queue.Queue()
        threading.Thread(target=self._read, args=(ready,), daemon=True).start()
        try:
            state = ready.get(timeout=30)
        except queue.Empty:
            state = "silent"
        if state != "ready":
            self.stop()
            raise RuntimeError("%s did not start (%s)" % (what, state))

    def _read(self, ready):
        for line in self.process.stdout:
            record = json.loads(line)
            if "state" in record:
                ready.put(record["state"])
            else:
                self.received(record)
        ready.put("gone")

    def received(self, record):
        pass

    def send(self, order):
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


class CallRecords:
    """What a service reports of the calls it gets, kept for the test to read and wait on."""

    def _start_records(self):
        self._calls = []
        self._lock = threading.Lock()

    def received(self, record):
        with self._lock:
            self._calls.append(record)

    def calls(self, method=None):
        """The calls received so far, oldest first, of one method or all."""
        with self._lock:
            return [call for call in self._calls if method is None or call.get("method") == method]

    def wait_for_calls(self, method, count, timeout=30):
        deadline = time.monotonic() + timeout
        while len(self.calls(method)) < count:
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %d %s call(s), got %s" % (count, method, self.calls()))
            time.sleep(0.05)
        return self.calls(method)


def report(record):
    """The service's side: one report to the test."""
    print(json.dumps(record), flush=True)


def serve(name, path, interface_xml, on_call, on_property=None, on_order=None, on_connection=None):
    """The service's side: owns `name`, exports the interface at `path` with these GDBus handlers,
    hands each order from the test to on_order, and returns when the test closes its end."""
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    node = Gio.DBusNodeInfo.new_for_xml(interface_xml)
    loop = GLib.MainLoop()
    pending = bytearray()

    def on_input(channel, condition):
        chunk = os.read(sys.stdin.fileno(), 65536)
        if not chunk:
            loop.quit()
            return False
        pending.extend(chunk)
        while b"\n" in pending:
            line, _, rest = bytes(pending).partition(b"\n")
            pending[:] = rest
            if on_order:
                on_order(json.loads(line))
        return True

    def on_bus(connection, _name):
        if on_connection:
            on_connection(connection)
        connection.register_object(path, node.interfaces[0], on_call, on_property, None)

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.DO_NOT_QUEUE, on_bus,
                     lambda connection, _name: report({"state": "ready"}),
                     lambda connection, _name: (report({"state": "lost"}), loop.quit()))
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_input)
    loop.run()
