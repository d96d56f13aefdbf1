"""Runs a command on a pseudo-terminal of its own, as a person at a terminal would, and
prints everything it wrote there. With --answer TEXT LINE, LINE is typed once TEXT has
appeared. Exits with the command's status.

    on_terminal.py [--answer TEXT LINE] -- COMMAND [ARG...]"""
import os
import pty
import sys

args = sys.argv[1:]
prompt = answer = None
if args[:1] == ["--answer"]:
    prompt, answer, args = args[1].encode(), args[2].encode(), args[3:]
if args[:1] == ["--"]:
    args = args[1:]

pid, fd = pty.fork()
if pid == 0:
    os.execvp(args[0], args)

seen = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
    if prompt is not None and prompt in seen:
        os.write(fd, answer + b"\n")
        prompt = None
sys.stdout.buffer.write(seen)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
