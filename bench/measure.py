"""What the export and import benchmarks share: running a program to its end
with its peak memory, the peak memory of a program still running, and the
spreadsheet server they talk to."""
import subprocess
import sys
import tempfile
import time


def run_measured(args, env, **kw):
    """Runs a program to its end; its peak resident memory in bytes.

    Measured by GNU time, which starts it from a process of its own: a child
    forked from this interpreter would count the interpreter's memory too."""
    with tempfile.NamedTemporaryFile("r") as peak:
        child = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak.name] + args, env=env, **kw)
        if child.returncode != 0:
            sys.exit(f"{args[0]} ended with status {child.returncode}")
        return int(peak.read().split()[-1]) * 1024


def peak_of(pid):
    """The peak resident memory in bytes of a running process of ours."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


def start_sheet_server(sbsheet, env):
    """sbsheet registered and serving under `env`, once it answers; the
    running server (end it with "sbsheet quit")."""
    subprocess.run([sbsheet, "register"], env=env, stdout=subprocess.DEVNULL, check=True)
    server = subprocess.Popen([sbsheet, "serve"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if subprocess.run([sbsheet, "books"], env=env, capture_output=True).returncode == 0:
            return server
        time.sleep(0.1)
    server.kill()
    server.wait()
    sys.exit(f"{sbsheet} serve did not answer within 10 s")
