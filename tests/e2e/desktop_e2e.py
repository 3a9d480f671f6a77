#!/usr/bin/python3
"""Drives the installed suite through the accessibility bus the way a person would.

Run by desktop_e2e.sh inside an X server of its own and a private D-Bus session. It installs
the build for a fresh user whose only fixed drive is a fixture tree, starts vlpro, goes through
the first run, the scan set-up wizard, the scan, the Tag Wizard, locks a file, sends the
Delete-tagged files to the Trash, undoes that, and closes the program; after each step that
touches the disk it checks the disk. Each step leaves a screenshot in BUILD/e2e-shots/.

With --scale 2 the programs run at twice the scale (QT_SCALE_FACTOR) and the menus are worked
by clicks at the places the accessibility bus reports, which must be the desktop's pixels.
"""

import argparse
import os
import pathlib
import signal
import subprocess
import sys
import time
import traceback
import urllib.parse

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
import pyatspi  # noqa: E402

STEP_TIMEOUT = 60.0      # seconds a window may take to appear on a loaded machine
POLL = 0.2
OUR_PROGRAMS = ("vlpro", "vlkernel", "quenlo")


class StepFailed(Exception):
    pass


# --- the fixture -------------------------------------------------------------------------

# Files of the fixture drive, with what the shipped scan definitions and the Tag Wizard's
# defaults make of them: "delete" files are found at a safety of 70 % or more and go to the
# Trash, "lock" is the file the test locks by hand, "wizard-lock" is found at 0 % and locked
# by the Tag Wizard (its Lock range ends at 10 %), "keep" files must not move.
FIXTURE = {
    "work/report.tmp": (b"scratch of a report run\n", "delete"),
    "work/project/build.temp": (b"\x00\x01partial build output\xff\n", "delete"),
    "logs/app.log.1": (b"rotated log line\n" * 40, "lock"),
    "work/notes.txt~": (b"an editor's backup\n", "keep"),
    "work/notes.txt": (b"the user's own notes\n", "keep"),
    "Temp/session.tmp": (b"s" * 3000, "wizard-lock"),
}


class Sandbox:
    """A fresh user: home, XDG folders, the per-user install and the drive map."""

    def __init__(self, work, build, scale=1):
        self.work = pathlib.Path(work)
        self.build = pathlib.Path(build)
        self.home = self.work / "home"
        self.drive = self.work / "drive"
        self.config = self.home / ".config"
        self.data = self.home / ".local/share"
        self.state = self.home / ".local/state"
        self.program = self.home / ".local/lib/velmora"
        self.trash = self.data / "Trash"
        self.env = dict(os.environ)
        self.env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_DATA_HOME": str(self.data),
            "XDG_STATE_HOME": str(self.state),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "TMPDIR": str(self.work / "tmp"),
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "LC_ALL": "C.UTF-8",
        })
        for name in ("XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "QT_SCALE_FACTOR", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        if scale != 1:
            self.env["QT_SCALE_FACTOR"] = str(scale)

    def create(self):
        for folder in (self.config, self.data, self.state, self.home / ".cache", self.work / "tmp",
                       self.work / "system/lib"):
            folder.mkdir(parents=True, exist_ok=True)
        for rel, (content, _) in FIXTURE.items():
            path = self.drive / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content)
        source = pathlib.Path(__file__).resolve().parents[2]
        subprocess.run([str(source / "scripts/install.sh"), str(self.build)], env=self.env, check=True,
                       stdout=subprocess.DEVNULL)
        self.write_drive_map()

    def write_drive_map(self):
        # C: is the fixture and the only fixed drive; the home (with the install and the Trash)
        # is a network drive D:, which "All Local Hard Disk Drives" leaves out of the scan; the
        # system folders lie on D: too, the temporary folder on the fixture.
        registry = self.config / "velmora/registry"
        registry.parent.mkdir(parents=True, exist_ok=True)
        registry.write_text(
            "[HKEY_CURRENT_USER\\Software\\Velmora\\Drives]\n"
            '"Exclusive"=dword:1\n'
            f'"C"=sz:{self.drive}\n'
            '"C.Type"=dword:3\n'
            f'"D"=sz:{self.work}\n'
            '"D.Type"=dword:4\n'
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Velmora\\Folders]\n"
            f'"Windows"=sz:{self.work / "system"}\n'
            f'"System"=sz:{self.work / "system/lib"}\n'
            f'"Temp"=sz:{self.drive / "Temp"}\n')

    def files(self, kind):
        return [rel for rel, (_, k) in FIXTURE.items() if k == kind]

    def trashed(self):
        """Original path -> trashed file, from the Trash's info files."""
        found = {}
        info = self.trash / "info"
        if not info.is_dir():
            return found
        for entry in info.glob("*.trashinfo"):
            for line in entry.read_text().splitlines():
                if line.startswith("Path="):
                    original = urllib.parse.unquote(line[len("Path="):])
                    found[original] = self.trash / "files" / entry.name[:-len(".trashinfo")]
        return found

    def entry(self, rel):
        """The file's path as the report shows it: on drive C:, Windows-style."""
        return "C:\\" + rel.replace("/", "\\")

    def lock_list(self):
        # The per-user install's program folder is writable: the list lives beside the programs.
        path = self.program / "hidlist.dat"
        return path.read_text(errors="replace") if path.is_file() else ""

    def journal(self):
        path = self.state / "velmora/removals"
        return path.read_text(errors="replace") if path.is_file() else ""

    def check_unchanged(self, desk, step, rels):
        for rel in rels:
            path = self.drive / rel
            if not path.is_file():
                desk.fail(step, f"{path} is missing")
            if path.read_bytes() != FIXTURE[rel][0]:
                desk.fail(step, f"{path} does not hold its bytes any more")

    def our_processes(self):
        """The ids of the processes that run as this sandbox's user (they carry its HOME)."""
        marker = f"HOME={self.home}".encode() + b"\0"
        pids = []
        for proc in pathlib.Path("/proc").iterdir():
            if not proc.name.isdigit() or int(proc.name) == os.getpid():
                continue
            try:
                if marker in (proc / "environ").read_bytes():
                    pids.append(int(proc.name))
            except OSError:
                continue
        return pids

    def end_processes(self):
        for sig in (signal.SIGTERM, signal.SIGKILL):
            pids = self.our_processes()
            for pid in pids:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + 5
            while self.our_processes() and time.monotonic() < deadline:
                time.sleep(0.1)


# --- the accessibility tree ----------------------------------------------------------------

def role_name(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return "?"


def states_of(acc):
    try:
        return acc.getState()
    except Exception:
        return None


def showing(acc):
    s = states_of(acc)
    return s is not None and s.contains(pyatspi.STATE_SHOWING)


def enabled(acc):
    s = states_of(acc)
    return s is not None and s.contains(pyatspi.STATE_ENABLED)


def actions_of(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def children(acc):
    try:
        return [c for c in acc if c is not None]
    except Exception:
        return []


def describe(acc):
    s = states_of(acc)
    marks = []
    if s is not None:
        for state, word in ((pyatspi.STATE_SHOWING, "showing"), (pyatspi.STATE_ENABLED, "enabled"),
                            (pyatspi.STATE_FOCUSED, "focused"), (pyatspi.STATE_CHECKED, "checked"),
                            (pyatspi.STATE_SELECTED, "selected")):
            if s.contains(state):
                marks.append(word)
    acts = actions_of(acc)
    text = f"[{role_name(acc)}] {acc.name!r}"
    if marks:
        text += " (" + ", ".join(marks) + ")"
    if acts:
        text += " actions: " + ", ".join(acts)
    return text


def tree_text(acc, depth=0, limit=400):
    lines = ["  " * depth + describe(acc)]
    for child in children(acc):
        if len(lines) >= limit:
            lines.append("  " * (depth + 1) + "...")
            break
        lines.extend(tree_text(child, depth + 1, limit - len(lines)))
    return lines


def find_all(root, pred, only_showing=True):
    out = []
    stack = [root]
    while stack:
        acc = stack.pop()
        for child in children(acc):
            if only_showing and not showing(child):
                continue
            if pred(child):
                out.append(child)
            stack.append(child)
    return out


def window_geometry(title):
    """The (x, y, width, height) of the X window of that title, in the desktop's pixels."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in out.splitlines():
        if f'"{title}"' not in line:
            continue
        # ... "Scan Report": ("vlkernel" "vlkernel")  1580x1120+0+0  +40+40
        fields = line.split()
        size = next(f for f in fields if "x" in f and "+" in f)
        where = fields[fields.index(size) + 1]
        width, height = (int(v) for v in size.split("+")[0].split("x"))
        x, y = (int(v) for v in where.lstrip("+").replace("-", "+-").split("+") if v)
        if width > 1 and height > 1:
            return (x, y, width, height)
    return None


class Desktop:
    def __init__(self, shots, scale=1):
        self.scale = scale
        self.shots = pathlib.Path(shots)
        self.shots.mkdir(parents=True, exist_ok=True)
        for old in self.shots.glob("*.png"):
            old.unlink()
        self.shot_number = 0

    def apps(self):
        found = []
        for app in children(pyatspi.Registry.getDesktop(0)):
            if app.name in OUR_PROGRAMS:
                # The programs change while the test looks: every question goes to them afresh.
                app.set_cache_mask(Atspi.Cache.NONE)
                found.append(app)
        return found

    def windows(self):
        """(program, window) for every showing top-level window of the suite."""
        return [(app.name, w) for app in self.apps() for w in children(app) if showing(w)]

    def window(self, title, program=None):
        for name, w in self.windows():
            if (program is None or name == program) and w.name == title:
                return w
        return None

    def dump(self):
        lines = []
        for name, w in self.windows():
            lines.append(f"--- {name}: {w.name!r}")
            lines.extend(tree_text(w))
        for app in self.apps():
            for w in children(app):
                if not showing(w):
                    lines.append(f"--- {app.name}, not showing: " + describe(w))
                    lines.extend(tree_text(w, 1, 30))
        return "\n".join(lines) if lines else "(no window of the suite is showing)"

    def fail(self, step, message):
        self.screenshot(f"failed-{step}")
        raise StepFailed(f"step '{step}': {message}\nAccessible windows:\n{self.dump()}")

    def wait(self, step, what, probe, timeout=STEP_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = probe()
            except Exception:   # a window closing under our feet: ask again
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail(step, f"timed out after {timeout:.0f} s waiting for {what}")
            time.sleep(POLL)

    def wait_window(self, step, title, program=None, timeout=STEP_TIMEOUT):
        return self.wait(step, f"the window {title!r}", lambda: self.window(title, program), timeout)

    def wait_gone(self, step, title, timeout=STEP_TIMEOUT):
        self.wait(step, f"the window {title!r} to close", lambda: self.window(title) is None, timeout)

    def control(self, step, root, role, name, timeout=STEP_TIMEOUT):
        """A showing, enabled control of the given role and name inside root."""
        def probe():
            hits = find_all(root, lambda a: role_name(a) == role and a.name == name and enabled(a))
            return hits[0] if hits else None
        return self.wait(step, f"the {role} {name!r} in {root.name!r}", probe, timeout)

    def press(self, step, acc, action="Press"):
        names = actions_of(acc)
        if action not in names:
            self.fail(step, f"{describe(acc)} offers no action {action!r}")
        acc.queryAction().doAction(names.index(action))

    def press_button(self, step, root, name, timeout=STEP_TIMEOUT):
        self.press(step, self.control(step, root, "push button", name, timeout))

    def menu(self, step, window, heading, item):
        """Opens a menu of the window's menu bar and chooses the item (its caption before the
        key's name). At a scale other than 1 both are clicked where the bus says they are."""
        bar = self.control(step, window, "menu bar", "")
        header = self.control(step, bar, "menu item", heading)
        def entry():
            for _, w in self.windows():
                for hit in find_all(w, lambda a: role_name(a) == "menu item" and a.name.split("\t")[0] == item):
                    if enabled(hit):
                        return hit
            return None
        if self.scale == 1:
            self.press(step, header)
            self.press(step, self.wait(step, f"the menu item {item!r} of {heading!r}", entry))
            return
        self.check_in_window(step, window, header)
        self.click(header)
        row = self.wait(step, f"the menu item {item!r} of {heading!r}", entry)
        self.click(row)

    def check_in_window(self, step, window, acc):
        """A control of the suite's own lies inside its window on the screen, at the size it is
        drawn: the bus reports it in the desktop's pixels."""
        real = window_geometry(window.name)
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if real is None:
            self.fail(step, f"no X window is titled {window.name!r}")
        x, y, width, height = real
        inside = x <= box.x and y <= box.y and box.x + box.width <= x + width and box.y + box.height <= y + height
        # A header's text is a line of the control font: some 13 pixels high at the scale of 1.
        if not inside or box.height < 10 * self.scale:
            self.fail(step, f"{describe(acc)} is reported at {box.x},{box.y} {box.width}x{box.height}, "
                            f"not in the desktop's pixels of its window at {x},{y} {width}x{height}")

    def qt_ratio(self, window):
        """How much larger the desktop's pixels are than the places the bus gives for Qt's own
        widgets (the tree, the frame): their interfaces are Qt's, and this Qt reports them in its
        own logical pixels. 1 at the scale of 1."""
        if self.scale == 1:
            return 1
        real = window_geometry(window.name)
        box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return real[2] / box.width if real and box.width > 0 else 1

    def click(self, acc, ratio=1):
        box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        Atspi.generate_mouse_event(int((box.x + box.width / 2) * ratio), int((box.y + box.height / 2) * ratio), "b1c")
        time.sleep(0.2)

    def key(self, keysym):
        Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
        time.sleep(0.1)

    def type_text(self, text):
        Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)

    def screenshot(self, label):
        self.shot_number += 1
        path = self.shots / f"{self.shot_number:02d}-{label}.png"
        subprocess.run(["import", "-window", "root", str(path)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path


KEY_RIGHT, KEY_DOWN, KEY_HOME, KEY_ESCAPE = 0xFF53, 0xFF54, 0xFF50, 0xFF1B


def selected_cell(tree):
    for cell in children(tree):
        s = states_of(cell)
        if role_name(cell) == "table cell" and s is not None and s.contains(pyatspi.STATE_SELECTED):
            return cell.name
    return None


def start_accessibility_bus():
    # The programs look for the accessibility bus once, when they start: it must be up first.
    subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
                    "org.a11y.Bus.GetAddress"], check=True, stdout=subprocess.DEVNULL)
    Atspi.set_timeout(10000, 30000)


# --- the walk ------------------------------------------------------------------------------

def first_run(desk, box):
    step = "first run"
    # The launcher's version check: the update tool finds no server, the person cancels it and
    # declines to try again.
    def intro_or_question():
        w = desk.window("Checking for the Latest Version", "quenlo")
        if w is not None:
            return ("quenlo", w)
        for name, w in desk.windows():
            if name == "vlpro":
                return ("vlpro", w)
        return None
    shot = False
    while True:
        kind, w = desk.wait(step, "the version check or the launcher's window", intro_or_question)
        if kind == "vlpro":
            break
        if not shot:
            desk.screenshot("version-check")
            shot = True
        alert = desk.window("Connection Fail", "quenlo")
        if alert is not None:
            desk.press_button(step, alert, "No")
        else:
            desk.press_button(step, w, "Cancel")
        desk.wait(step, "the update tool to end", lambda: desk.window("Checking for the Latest Version") is None)
    question = desk.wait_window(step, "Version Check", "vlpro")
    desk.screenshot("no-version-check")
    desk.press_button(step, question, "No")
    desk.wait_gone(step, "Version Check")

    intro = desk.wait_window(step, "VLPRO Booter", "vlpro")
    desk.control(step, intro, "label", "Welcome to Velmora Professional")
    desk.screenshot("welcome")
    desk.press_button(step, intro, "Continue")
    # The configuration run hides "Continue" and shows it again on the completion page.
    desk.control(step, intro, "label", "Completed Finalizing Settings")
    desk.screenshot("configured")
    settings = (box.config / "velmora/settings").read_text(errors="replace")
    if "InitSettings" not in settings:
        desk.fail(step, "the configuration run saved no InitSettings:\n" + settings)
    desk.press_button(step, intro, "Continue")
    no_tutorial = desk.control(step, intro, "radio button", "No thanks, let me begin using Velmora Professional")
    desk.press(step, no_tutorial, "Toggle")
    desk.wait(step, "the tutorial declined", lambda: states_of(no_tutorial).contains(pyatspi.STATE_CHECKED))
    desk.screenshot("no-tutorial")
    desk.press_button(step, intro, "Continue")


BUTTON_ROLES = ("push button", "toggle button", "radio button", "check box", "page tab", "menu item")


def list_buttons(desk, window, listing):
    """The window's showing buttons (role and name), and the rows of each menu of its bar."""
    if listing is None:
        return
    listing.append(f"{window.name!r} ({role_name(window)}):")
    for acc in find_all(window, lambda a: role_name(a) in BUTTON_ROLES):
        listing.append(f"    {role_name(acc):14} {acc.name!r}" + ("" if enabled(acc) else "  (disabled)"))
    for bar in find_all(window, lambda a: role_name(a) == "menu bar"):
        for header in children(bar):
            if not enabled(header):
                continue
            desk.press("listing", header)
            popup = desk.wait("listing", f"the menu {header.name!r}", lambda: next(iter(children(header)), None))
            listing.append(f"  menu {header.name!r} ({role_name(popup)}):")
            for row in children(popup):
                if role_name(row) != "separator":
                    listing.append(f"    {role_name(row):14} {row.name!r}" + ("" if enabled(row) else "  (disabled)"))
            desk.key(KEY_ESCAPE)
            desk.wait("listing", f"the menu {header.name!r} to close", lambda: not children(header))


def wizard(desk, listing=None):
    step = "set-up wizard"
    title = "Velmora Professional Edition  - "
    page = desk.wait_window(step, title + "Welcome", "vlkernel")
    desk.screenshot("wizard-welcome")
    list_buttons(desk, page, listing)
    desk.press_button(step, page, "Next  >>")
    page = desk.wait_window(step, title + "Clean Method", "vlkernel")
    custom = desk.control(step, page, "radio button", "Customized Search")
    desk.press(step, custom, "Toggle")
    desk.wait(step, "Customized Search chosen", lambda: states_of(custom).contains(pyatspi.STATE_CHECKED))
    desk.screenshot("wizard-customized")
    list_buttons(desk, page, listing)
    desk.press_button(step, page, "Next  >>")
    page = desk.wait_window(step, title + "Search Criteria", "vlkernel")
    desk.screenshot("wizard-criteria")
    list_buttons(desk, page, listing)
    desk.press_button(step, page, "Next  >>")
    page = desk.wait_window(step, title + "Drive Selection", "vlkernel")
    desk.screenshot("wizard-drives")
    list_buttons(desk, page, listing)
    desk.press_button(step, page, "Begin Scan")


def scan_and_tag(desk, box, listing=None):
    step = "scan and Tag Wizard"
    # The scan window may come and go quicker than a look at it; the Tag Wizard opens by
    # itself once the scan has built the report.
    seen = set()
    def tag_wizard():
        for name, w in desk.windows():
            if (name == "vlkernel" and w.name not in seen and w.name not in ("Scan Report", "Legend", "Tag Wizard")
                    and not w.name.startswith("Velmora Professional Edition  - ")):
                seen.add(w.name)
                desk.screenshot("scanning")
        return desk.window("Tag Wizard", "vlkernel")
    tag = desk.wait(step, "the window 'Tag Wizard'", tag_wizard, timeout=120)
    desk.screenshot("tag-wizard")
    desk.press_button(step, tag, "Begin")
    desk.control(step, tag, "label", "Search Complete.")
    desk.screenshot("tag-wizard-done")
    lock_list = box.lock_list()
    for rel in box.files("wizard-lock"):
        if box.entry(rel).lower() not in lock_list.lower():
            desk.fail(step, f"the Tag Wizard's lock of {rel} is not in the lock list:\n{lock_list}")
    desk.press_button(step, tag, "Close")
    desk.wait_gone(step, "Tag Wizard")
    report = desk.wait_window(step, "Scan Report", "vlkernel")
    desk.screenshot("report")
    list_buttons(desk, report, listing)
    return report


def select_file(desk, box, report, step):
    """Selects the file to lock in the report tree, from the keyboard; its entry's text."""
    tree = desk.control(step, report, "tree", "Scan Report")
    # A click on the report's root, as a person starts: the window and the tree take the keys.
    # Then the scan's name typed, as the tree finds an entry; the letters must come close
    # together, so a machine too busy for that gets another try.
    for attempt in range(3):
        root = desk.wait(step, "the report's root entry", lambda: next(
            (c for c in children(tree) if c.name == "[Scan Results]" and showing(c)), None))
        desk.click(root, desk.qt_ratio(report))
        desk.type_text("Rotated Log")
        try:
            desk.wait(step, "the entry 'Rotated Log Files' selected",
                      lambda: selected_cell(tree) == "Rotated Log Files", timeout=10 if attempt < 2 else STEP_TIMEOUT)
            break
        except StepFailed:
            if attempt == 2:
                raise
            desk.key(KEY_HOME)
    desk.key(KEY_RIGHT)
    desk.key(KEY_DOWN)
    entry = box.entry(box.files("lock")[0])
    desk.wait(step, f"the file entry {entry!r} selected", lambda: selected_cell(tree) == entry)
    return entry


def lock_file(desk, box, report):
    step = "lock a file"
    entry = select_file(desk, box, report, step)
    desk.menu(step, report, "Edit", "Lock File")
    desk.wait(step, "the lock list to hold the file", lambda: entry.lower() in box.lock_list().lower())
    desk.screenshot("file-locked")
    box.check_unchanged(desk, step, list(FIXTURE))


def remove_and_undo(desk, box, report):
    step = "delete to the Trash"
    tree = desk.control(step, report, "tree", "Scan Report")
    desk.key(KEY_HOME)
    desk.wait(step, "the report's root selected", lambda: selected_cell(tree) == "[Scan Results]")
    desk.menu(step, report, "Edit", "Delete...")
    confirm = desk.wait_window(step, "Delete", "vlkernel")
    total = sum(len(FIXTURE[rel][0]) for rel in box.files("delete"))
    desk.control(step, confirm, "label",
                 f"Remove {len(box.files('delete'))} delete tagged files consuming {total} Bytes in the entire report.")
    desk.control(step, confirm, "combo box", "Send To Recycle Bin")   # the method a first run offers
    desk.screenshot("delete-confirmation")
    desk.press_button(step, confirm, "Delete")
    removal = desk.wait_window(step, "Removal Report", "vlkernel")
    desk.screenshot("removal-report")
    trashed = box.trashed()
    for rel in box.files("delete"):
        original = box.drive / rel
        if original.exists():
            desk.fail(step, f"{original} is still there after the removal")
        if str(original) not in trashed:
            desk.fail(step, f"the Trash holds no {original}; it holds {sorted(trashed)}")
        if trashed[str(original)].read_bytes() != FIXTURE[rel][0]:
            desk.fail(step, f"the Trash's copy of {original} differs from the file")
    if len(trashed) != len(box.files("delete")):
        desk.fail(step, f"the Trash holds more than the Delete-tagged files: {sorted(trashed)}")
    box.check_unchanged(desk, step, box.files("lock") + box.files("wizard-lock") + box.files("keep"))
    journal = box.journal()
    for rel in box.files("delete"):
        if str(box.drive / rel) not in journal:
            desk.fail(step, f"the removal journal does not record {rel}:\n{journal}")

    step = "undo the removal"
    desk.press_button(step, removal, "Undo")
    done = desk.wait_window(step, "Undo", "vlkernel")
    desk.screenshot("undone")
    box.check_unchanged(desk, step, list(FIXTURE))
    left = box.trashed()
    if left or any((box.trash / "files").iterdir()):
        desk.fail(step, f"the Trash still holds files after the Undo: {sorted(left)}")
    journal = box.journal()
    if any(str(box.drive / rel) in journal for rel in box.files("delete")):
        desk.fail(step, f"the removal journal still offers the restored files:\n{journal}")
    desk.press_button(step, done, "Okay")
    desk.wait_gone(step, "Undo")


def close_program(desk, box, report):
    step = "close"
    desk.menu(step, report, "File", "Close")
    question = desk.wait_window(step, "Close", "vlkernel")
    desk.control(step, question, "label", "Are you sure you want to close Velmora Professional Edition?")
    desk.screenshot("close-question")
    desk.press_button(step, question, "Yes")
    desk.wait(step, "every program of the suite to end", lambda: not box.our_processes())
    desk.screenshot("closed")
    box.check_unchanged(desk, step, list(FIXTURE))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--dump", action="store_true",
                        help="list the buttons of the set-up wizard and the report window")
    parser.add_argument("--scale", type=int, default=1, help="the programs' QT_SCALE_FACTOR")
    parser.add_argument("--shots", help="the folder of the screenshots (BUILD/e2e-shots)")
    args = parser.parse_args()
    # A stop from outside still ends the programs (the clean-up runs on the way out).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

    box = Sandbox(args.work, args.build, args.scale)
    box.create()
    start_accessibility_bus()
    desk = Desktop(args.shots or pathlib.Path(args.build) / "e2e-shots", args.scale)
    log = open(box.work / "programs.log", "wb")
    try:
        subprocess.Popen([str(box.program / "vlpro")], cwd=box.home, env=box.env, stdout=log,
                         stderr=subprocess.STDOUT, start_new_session=True)
        first_run(desk, box)
        if args.dump:
            listing = []
            wizard(desk, listing)
            report = scan_and_tag(desk, box, listing)
            legend = desk.wait_window("listing", "Legend", "vlkernel")
            list_buttons(desk, legend, listing)
            select_file(desk, box, report, "listing")
            listing.append("With a file selected:")
            list_buttons(desk, report, listing)
            print("\n".join(listing))
            return 0
        print("first run: done", flush=True)
        wizard(desk)
        print("set-up wizard: done", flush=True)
        report = scan_and_tag(desk, box)
        print("scan and Tag Wizard: done", flush=True)
        lock_file(desk, box, report)
        print("lock a file: done", flush=True)
        remove_and_undo(desk, box, report)
        print("delete to the Trash and undo: done", flush=True)
        close_program(desk, box, report)
        print("close: done", flush=True)
    except Exception as failure:
        if isinstance(failure, StepFailed):
            print(f"FAILED: {failure}", file=sys.stderr)
        else:
            traceback.print_exc()
            print("Accessible windows:\n" + desk.dump(), file=sys.stderr)
        log.flush()
        print("Program output:\n" + (box.work / "programs.log").read_text(errors="replace"), file=sys.stderr)
        print(f"Screenshots: {desk.shots}", file=sys.stderr)
        return 1
    finally:
        box.end_processes()
    print("The end-to-end walk passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
