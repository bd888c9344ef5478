#!/usr/bin/env python3
"""halyard-phone as a tester drives it from a shell: several scripts with one
summary and JUnit XML, the live console through a pipe, the device's lock,
a fresh device removed on SIGHUP, and the options that say what happens.

usage: cli_test.py HALYARD_PHONE SCRIPTS_DIR WORK_DIR
"""
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import xml.etree.ElementTree as ET

PHONE, SCRIPTS, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
failures = []


def check(cond, what, detail=""):
    if not cond:
        failures.append(what + ("\n" + detail if detail else ""))


def run(args, stdin=None, env=None, timeout=120):
    e = dict(os.environ, TMPDIR=TMP)
    e.pop("DISPLAY", None)
    e.pop("WAYLAND_DISPLAY", None)
    e.pop("SDL_VIDEODRIVER", None)
    if env:
        e.update(env)
    return subprocess.run([PHONE] + args, input=stdin, capture_output=True, text=True, env=e,
                          timeout=timeout, cwd=WORK)


shutil.rmtree(WORK, ignore_errors=True)
TMP = os.path.join(WORK, "tmp")
os.makedirs(TMP)

# Several scripts, each on a fresh phone of its own, one summary.
passes, fails = os.path.join(SCRIPTS, "passes.phone"), os.path.join(SCRIPTS, "fails.phone")
junit = os.path.join(WORK, "results.xml")
r = run(["--headless", "--fresh", "--script", passes, fails, "--junit", junit])
check(r.returncode == 1, "two scripts, one failing: exit 1", r.stdout + r.stderr)
lines = r.stdout.strip().split("\n")
check(lines[-1] == "4 passed, 1 failed", "one summary last", r.stdout)
check(lines[-2] == "== 2 scripts, 1 failing", "the scripts counted", r.stdout)
check("== " + passes in lines and "== " + fails in lines, "each script named", r.stdout)
check(os.listdir(TMP) == [], "no fresh device left", str(os.listdir(TMP)))
root = ET.parse(junit).getroot()
check(root.tag == "testsuites", "JUnit: testsuites")
check(root.get("tests") == "5" and root.get("failures") == "1", "JUnit: totals", ET.tostring(root, "unicode"))
suites = root.findall("testsuite")
check([s.get("name") for s in suites] == [passes, fails], "JUnit: a suite per script")
if len(suites) == 2:
    cases = suites[1].findall("testcase")
    check([c.get("name") for c in cases] ==
          ["line 2: expect window class=tray visible", "line 3: expect window class=tray hidden",
           "line 4: expect process \"home.exe\" running"], "JUnit: a case per check",
          str([c.get("name") for c in cases]))
    failed = [c for c in cases if c.find("failure") is not None]
    check(len(failed) == 1 and failed[0].find("failure").get("message") ==
          "expected window class=tray hidden, got visible", "JUnit: the failure's message")

# A script that cannot be read stops the run before any phone starts.
r = run(["--headless", "--fresh", "--script", passes, SCRIPTS, "--junit", junit])
check(r.returncode == 2, "a folder among the scripts: exit 2", r.stdout + r.stderr)
check("it is a folder" in r.stderr, "the folder named as the cause", r.stderr)

# A byte-order mark at the start of a script.
bom = os.path.join(WORK, "bom.phone")
with open(bom, "wb") as f:
    f.write(b"\xef\xbb\xbfexpect window class=tray visible\n")
r = run(["--headless", "--fresh", "--script", bom])
check(r.returncode == 0 and r.stdout.endswith("1 passed, 0 failed\n"), "a script with a BOM runs",
      r.stdout + r.stderr)

# The console through a pipe: each command answered as it comes.
commands = ("battery 5\n"
            "expect foreground class=DesktopExplorerWindow\n"
            "frobnicate\n"
            "dump tray\n"
            "help\n"
            "expect volume 1\n")
r = run(["--headless", "--fresh", "--console"], stdin=commands)
out = r.stdout.split("\n")
check(r.returncode == 1, "console: a failed check gives exit 1", r.stdout + r.stderr)
check(out[0] == "done: battery 5", "console: a state command says it was done", r.stdout)
check(out[1] == "ok: foreground class=DesktopExplorerWindow", "console: a check answers", r.stdout)
check(out[2].startswith("error line 3: unknown command 'frobnicate'"), "console: a bad line is no end", r.stdout)
try:
    json.loads(out[3])
except ValueError:
    check(False, "console: dump gives JSON", r.stdout)
check("Commands (one a line" in r.stdout and "expect debug" in r.stdout, "console: help lists the commands")
check("FAIL line 6: expected volume 1, got 39321" in r.stdout, "console: a failing check", r.stdout)
check(out[-2] == "1 passed, 1 failed", "console: the summary at the end", r.stdout)
check(os.listdir(TMP) == [], "console: no fresh device left")

# A second phone on the same device is refused while the first holds it.
device = os.path.join(WORK, "device")
r = run(["--headless", "--device", device, "--script", passes])
check(r.returncode == 0, "the device is made and used", r.stdout + r.stderr)
with open(os.path.join(device, ".lock"), "a+") as held:
    fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)
    held.seek(0)
    held.truncate()
    held.write("4242\n")
    held.flush()
    r = run(["--headless", "--device", device, "--script", passes])
    check(r.returncode == 2, "a device in use: exit 2", r.stdout + r.stderr)
    check("the device " + device + " is in use by another phone (process 4242)" in r.stderr,
          "a device in use: the message", r.stderr)
r = run(["--headless", "--device", device, "--script", passes])
check(r.returncode == 0, "the lock goes with its phone", r.stdout + r.stderr)

# SIGHUP: the phone ends as with Ctrl+C and its fresh device goes.
env = dict(os.environ, TMPDIR=TMP)
for k in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
    env.pop(k, None)
p = subprocess.Popen([PHONE, "--headless", "--fresh", "--console"], stdin=subprocess.PIPE,
                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env, cwd=WORK)
seen = ""
for line in p.stderr:
    seen += line
    if "the console reads commands" in line:
        break
check(len(os.listdir(TMP)) == 1, "SIGHUP: the fresh device is there while the phone runs", seen)
p.send_signal(signal.SIGHUP)
try:
    p.wait(timeout=60)
except subprocess.TimeoutExpired:
    p.kill()
    check(False, "SIGHUP: the phone ends")
check(os.listdir(TMP) == [], "SIGHUP: the fresh device is removed", str(os.listdir(TMP)))

# Saying what happens.
r = run(["--version"])
check(r.returncode == 0 and r.stdout.startswith("halyard-phone "), "--version", r.stdout)
r = run(["--fresh", "--window-shot", "w.png"])
check(r.returncode == 2 and "--window-shot needs the window" in r.stderr, "--window-shot without a display",
      r.stderr)
r = run(["--headless", "--fresh", "--script", passes, "--window-shot", "w.png"])
check(r.returncode == 2 and "--headless has none" in r.stderr, "--window-shot headless", r.stderr)
r = run(["--fresh", "--console"], stdin="quit\n")
check(r.returncode == 0 and "no display" in r.stderr and "runs headless" in r.stderr,
      "without a display the phone says it runs headless", r.stderr)

if failures:
    for f in failures:
        print("FAIL: " + f)
    sys.exit(1)
shutil.rmtree(WORK, ignore_errors=True)
print("ok")
