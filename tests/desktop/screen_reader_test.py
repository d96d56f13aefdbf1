"""`sendora window` as a screen reader sees it: an AT-SPI client (pyatspi) reads the window's
tree, finds the thumbnails by file name and the buttons by name, and works them through their
actions alone: picks a file, adds it with the icon-only Add button, turns it, sends it to a
receiver on 127.0.0.1 and answers the completion message, which arrives as an alert. On the
way it hears what a reader announces: the picked tile taking the focus, the progress
dialog's lines and bar during the upload.

Qt's AT-SPI bridge needs a window system: the offscreen platform loads none, so the window
runs on Xvfb (xcb), with its own session bus (dbus-run-session) for the accessibility bus.
Exits 77 (skipped) when those tools or pyatspi are missing.

    screen_reader_test.py SENDORA"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's python3-pyatspi imports only there
INNER = "--inside-session"
LIMIT = 30.0  # seconds for anything the window does


def skip(reason):
    print("SKIPPED: " + reason + " (install at-spi2-core, python3-pyatspi, dbus, xvfb)")
    sys.exit(SKIPPED)


def start_session(sendora):
    for tool in ("dbus-run-session", "xvfb-run"):
        if not shutil.which(tool):
            skip(tool + " is missing")
    if not os.path.exists(SYSTEM_PYTHON) or subprocess.run(
            [SYSTEM_PYTHON, "-c", "import pyatspi"], capture_output=True).returncode != 0:
        skip("pyatspi does not import under " + SYSTEM_PYTHON)
    command = ["dbus-run-session", "--", "xvfb-run", "-a", SYSTEM_PYTHON,
               os.path.abspath(__file__), INNER, sendora]
    return subprocess.run(command).returncode


def pump_events():
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe):
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        pump_events()
        try:
            found = probe()
        except Exception:  # the tree changes while it is read; read it again
            found = None
        if found:
            return found
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Window:
    """The program under test, its standard input for page script lines, and its tree."""

    def __init__(self, sendora, home, address, pictures):
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        settings = {"PaneLayout": "ThreePanes", "Action": address, "ShowUploadListButtons": "true",
                    "ButtonAddToUploadListText": "", "ShowStatusPane": "true",
                    "ShowDescriptions": "true", "RememberLastVisitedFolder": "false"}
        command = [sendora, "window", "--json", "--size", "900x600"]
        for name, value in settings.items():
            command += ["--set", name + "=" + value]
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.run({"call": "GoToFolder", "args": [pictures]})

    def run(self, command):
        """One page script line; its answer, skipping the event lines before it."""
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            check(line, "the window ended while a command waited for its answer")
            answer = json.loads(line)
            if "result" in answer or "error" in answer:
                return answer

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


def find(root, test):
    """The first accessible under root (depth first) for which test holds."""
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        if test(node):
            return node
        stack.extend(node.getChildAtIndex(i) for i in reversed(range(node.childCount)))
    return None


def named(role, name):
    return lambda node: node.getRoleName() == role and node.name == name


def items_of(listing):
    return {listing.getChildAtIndex(i).name: listing.getChildAtIndex(i)
            for i in range(listing.childCount)}


def do(accessible, action_name):
    actions = accessible.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    check(action_name in names, "%r offers %s, not %r" % (accessible.name, names, action_name))
    actions.doAction(names.index(action_name))


def inside_session(sendora):
    import pyatspi

    work = tempfile.mkdtemp(prefix="sendora-a11y-")
    pictures = os.path.join(work, "pictures")
    received = os.path.join(work, "received")
    os.makedirs(pictures)
    for name, colour in (("pier.png", "red"), ("harbour.png", "blue")):
        subprocess.run(["convert", "-size", "64x48", "xc:" + colour,
                        os.path.join(pictures, name)], check=True)
    server = subprocess.Popen([sendora, "serve", "--port", "0", "--dir", received],
                              stdout=subprocess.PIPE, text=True)
    window = None
    # Qt's bridge learns which events clients want when it starts: listen before it does.
    heard = []

    def listen(event):
        try:
            heard.append((event.type, event.source.name, event.detail1))
        except Exception:  # a source gone by the time it is read
            pass
    pyatspi.Registry.registerEventListener(
        listen, "object:state-changed:focused", "object:property-change:accessible-name",
        "object:property-change:accessible-value", "object:value-changed")

    def was_heard(kind, source=None, detail=None):
        return any(t.startswith(kind) and (source is None or source(s))
                   and (detail is None or d == detail) for t, s, d in heard)
    try:
        port = int(server.stdout.readline())
        window = Window(sendora, work, "http://127.0.0.1:%d/upload" % port, pictures)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            return find(desktop, lambda node: node.getRoleName() == "application"
                        and node.name == "sendora")
        app = wait_for("the window on the accessibility bus", application)

        # The panes are lists named by what they hold; the tiles are their items.
        folder = wait_for("the folder pane", lambda: find(app, named("list", "Folder files")))
        wait_for("both pictures in the folder pane",
                 lambda: {"pier.png", "harbour.png"} <= set(items_of(folder)))
        pier = items_of(folder)["pier.png"]
        check(pier.getRoleName() == "list item", "a tile is read as " + pier.getRoleName())
        do(pier, "SetFocus")
        wait_for("pier.png selected", lambda: pier.getState().contains(pyatspi.STATE_SELECTED))
        wait_for("the tile's focus heard", lambda: was_heard(
            "object:state-changed:focused", lambda name: name == "pier.png", 1))

        # The Add button shows an icon alone; it is read by what it does.
        add = find(app, named("push button", "Add to Upload List"))
        check(add is not None, "no push button is named by the Add command")
        do(add, "Press")
        upload = find(app, named("list", "Upload list"))
        wait_for("pier.png in the upload list", lambda: "pier.png" in items_of(upload))
        status = wait_for("the status strip's count",
                          lambda: find(app, lambda node: node.getRoleName() == "status bar"
                                       and node.name.startswith("Selected: 1 of 1")))
        check(status is not None, "no status bar")

        # Turning through the item's action, once its preview has loaded.
        added = items_of(upload)["pier.png"]
        wait_for("the rotate action", lambda: "Rotate clockwise" in [
            added.queryAction().getName(i) for i in range(added.queryAction().nActions)])
        do(added, "Rotate clockwise")
        check(window.run({"get": "Angle", "item": 1}).get("result") == 90,
              "the rotate action did not turn the file")

        send = find(app, named("push button", "Send"))
        check(send is not None, "no push button named Send")
        do(send, "Press")
        alert = wait_for("the completion message as an alert",
                         lambda: find(app, lambda node: node.getRoleName() == "alert"))
        check(find(alert, lambda node: "Upload complete." in node.name) is not None,
              "the alert does not read the completion text")
        # The upload was announced: the dialog's first line named the file, its bar moved.
        check(was_heard("object:property-change:accessible-name",
                        lambda name: name.endswith("pier.png")),
              "no line announced the file being sent")
        check(was_heard("object:property-change:accessible-value", lambda name: name == "Upload Files")
              or was_heard("object:value-changed", lambda name: name == "Upload Files"),
              "the progress bar's moves were not heard: %s" % sorted(set((t, s) for t, s, d in heard)))
        do(find(alert, named("push button", "OK")), "Press")
        wait_for("the file at the receiver",
                 lambda: any(name.endswith("pier.png") for _, _, files in os.walk(received)
                             for name in files))
    finally:
        if window:
            window.close()
        server.terminate()
        server.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    print("screen reader test passed")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == INNER:
        sys.exit(inside_session(sys.argv[2]))
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(start_session(sys.argv[1]))
