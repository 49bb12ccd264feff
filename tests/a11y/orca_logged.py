#!/usr/bin/python3
"""Runs the Orca screen reader with its debug log written line by line.

Usage: orca_logged.py LOG ORCA_ARGUMENTS...
Orca logs every line it speaks ("SPEECH OUTPUT: ..."), with or without a
speech synthesiser. Its own --debug-file option buffers the log, so a test
could not read it while Orca runs; this runs Orca's own launcher (its
command line, which every release of Orca keeps: --user-prefs, --disable
...) with a line-buffered log opened beforehand.
"""
import runpy
import sys

log_path = sys.argv[1]
arguments = sys.argv[2:]

from orca import debug  # noqa: E402

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF  # read by older releases only
debug.debugFile = open(log_path, "w", buffering=1)

launcher = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
sys.argv[:] = ["orca", *arguments]
sys.exit(launcher["main"]())
