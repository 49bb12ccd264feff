"""Orca for the speech tests: a home and a log of their own, what Orca has
spoken so far, keys pressed with xdotool, and Orca started once the window
under test has the focus. No speech synthesiser is needed: Orca logs what
it would say all the same (orca_logged.py)."""
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


class OrcaRun:
    def __init__(self, prefix):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.env = dict(os.environ, HOME=os.path.join(self.work, "home"))
        os.makedirs(self.env["HOME"])
        self.env["SPEECHD_CMD"] = "/bin/false"
        self.log_path = os.path.join(self.work, "orca.log")
        open(self.log_path, "w").close()
        self.orca = None

    def spoken(self):
        """Every line Orca has spoken, without its voice settings."""
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            lines = [re.sub(r" *\{.*\}$", "", line.split("SPEECH OUTPUT: ", 1)[1].rstrip("\n"))
                     for line in f if "SPEECH OUTPUT: " in line]
        return [line.strip("'") for line in lines]

    def settle(self, before, first=3.0, quiet=1.0):
        """Waits until Orca starts speaking (or `first` seconds pass) and then
        stays quiet for `quiet` seconds; returns the lines after `before`."""
        start = last = time.time()
        count = len(self.spoken())
        while True:
            time.sleep(0.05)
            now = len(self.spoken())
            if now != count:
                count, last = now, time.time()
            if count == before and time.time() - start >= first:
                break
            if count != before and time.time() - last >= quiet:
                break
            if time.time() - start > 15:
                break
        return self.spoken()[before:]

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, env=self.env)

    def focus_window(self, pid, name, what):
        """Finds the visible window of that process and name and gives it
        the focus, as a window manager would (there is none); exits when it
        does not show."""
        window = ""
        for _ in range(200):
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", name],
                                   capture_output=True, text=True, env=self.env)
            window = found.stdout.split("\n")[0]
            if window:
                break
            time.sleep(0.05)
        if not window:
            sys.exit(f"{what} did not show")
        self.xdotool("windowfocus", "--sync", window)

    def start(self):
        """Starts Orca and waits until it listens; prints what it says first."""
        settings = os.path.join(self.work, "orca-settings")
        os.makedirs(settings)
        self.orca = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "orca_logged.py"), self.log_path,
                                      "--user-prefs", settings, "--disable", "key-echo"],
                                     env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(600):
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                if "Starting ATSPI registry" in f.read():
                    break
            if self.orca.poll() is not None:
                sys.exit(f"Orca stopped with status {self.orca.returncode}")
            time.sleep(0.05)
        print("[start]", self.settle(0))

    def end(self, app):
        """Stops Orca, then the program under test."""
        self.stop()
        app.terminate()
        app.wait(10)

    def stop(self):
        if self.orca is None:
            return
        self.orca.terminate()
        try:
            self.orca.wait(10)
        except subprocess.TimeoutExpired:
            self.orca.kill()
            self.orca.wait(10)


def report(failures):
    """Prints each failure; the script's exit status."""
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0
