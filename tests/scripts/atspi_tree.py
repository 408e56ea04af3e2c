#!/usr/bin/python3
"""Starts a program with the desktop's accessibility bus and prints the accessible tree of
its windows as read over AT-SPI, one JSON object per node (depth, role, name,
description, states), then ends the program with SIGTERM.

Usage: atspi_tree.py APP_NAME TIMEOUT_S PROGRAM [ARGS...]
Run it on a session bus of its own (dbus-run-session) and an X display, with Debian's
python3 (pyatspi comes from python3-pyatspi, the bus launcher from at-spi2-core)."""
import json
import os
import signal
import subprocess
import sys
import time

MAX_CHILDREN = 60  # per node: a long list's rows say nothing new
MAX_DEPTH = 40


def bus_launcher():
    # The launcher registers org.a11y.Bus on this session bus. Without a display it leaves
    # the X server's root window alone (other programs on it keep their own setting).
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    for path in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"):
        if os.path.exists(path):
            return subprocess.Popen([path, "--launch-immediately"], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sys.exit("no at-spi-bus-launcher")


def wait_for_bus(deadline):
    import dbus
    bus = dbus.SessionBus()
    while time.time() < deadline:
        if bus.name_has_owner("org.a11y.Bus"):
            return True
        time.sleep(0.1)
    return False


def find_app(name, deadline):
    import pyatspi
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and (app.name or "").lower() == name.lower() and app.childCount > 0:
                # The main window has its children once it is shown.
                window = app.getChildAtIndex(0)
                if window is not None and window.childCount > 0:
                    return app
        time.sleep(0.3)
    return None


def walk(node, depth, out):
    import pyatspi
    if node is None or depth > MAX_DEPTH:
        return
    states = node.getState()
    out.append({
        "depth": depth,
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "showing": states.contains(pyatspi.STATE_SHOWING),
        "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
    })
    for i in range(min(node.childCount, MAX_CHILDREN)):
        walk(node.getChildAtIndex(i), depth + 1, out)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    name, timeout, program = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    deadline = time.time() + timeout
    launcher = bus_launcher()
    child = None
    status = 0
    try:
        if not wait_for_bus(deadline):
            sys.exit("the accessibility bus did not start")
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
        child = subprocess.Popen(program, env=env)
        app = find_app(name, deadline)
        if app is None:
            print("no application named %s on the accessibility bus" % name, file=sys.stderr)
            status = 2
        else:
            nodes = []
            walk(app, 0, nodes)
            for n in nodes:
                print(json.dumps(n))
    finally:
        if child is not None:
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(20)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
        launcher.terminate()
        try:
            launcher.wait(5)
        except subprocess.TimeoutExpired:
            launcher.kill()
            launcher.wait()
    sys.exit(status)


if __name__ == "__main__":
    main()
