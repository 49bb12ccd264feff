#!/usr/bin/python3
"""Runs the Orca screen reader with its debug log written line by line.

Usage: orca_logged.py LOG SETTINGS_DIR [setting=python-literal ...]
Orca logs every line it speaks ("SPEECH OUTPUT: ..."), with or without a
speech synthesiser. Its own --debug-file option buffers the log, so a test
could not read it while Orca runs; this starts Orca the same way but with a
line-buffered log, with its settings in SETTINGS_DIR (no first-run dialog),
and with the given settings overridden, e.g. enableKeyEcho=False.
"""
import ast
import os
import sys

log_path, settings_dir = sys.argv[1], sys.argv[2]
overrides = {k: ast.literal_eval(v) for k, v in (a.split("=", 1) for a in sys.argv[3:])}
os.makedirs(settings_dir, exist_ok=True)
sys.argv[:] = ["orca"]

from orca import debug  # noqa: E402

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log_path, "w", buffering=1)

from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(settings_dir, overrides)
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
