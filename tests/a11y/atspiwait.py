"""Waiting on the accessibility bus, for the AT-SPI tests: letting events
arrive, waiting for a condition, walking an application's objects."""
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402


def pump(seconds):
    """Lets AT-SPI events arrive."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(predicate, seconds=5.0):
    end = time.time() + seconds
    while time.time() < end:
        pump(0.02)
        if predicate():
            return True
    return False


def descendants(obj):
    for child in obj:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find_app(name):
    """The application of that name on the bus, or None after 10 s."""
    for _ in range(200):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.05)
    return None
