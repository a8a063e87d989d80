#!/usr/bin/env python3
"""The end-to-end run's bound on a start (shared/lib.sh, e2e_play): a start still running at its limit is
ended with everything it started, however it hangs (a program that catches SIGTERM and goes on, a child
in a session of its own, an orphan, an unshare that ignores SIGTERM, as the end-to-end
network runs a start), and the start
fails naming the step it hung at; a start whose output tells that the driver's stop ran past its bound
fails; a start given a screen (E2E_SCREEN) fails when its screenshots are not of that size."""
import os
import signal
import subprocess
import tempfile
import textwrap
import time
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LIB = os.path.join(ROOT, "scripts", "e2e", "shared", "lib.sh")

SCRIPT = textwrap.dedent("""\
    # what the fake start plays
    timeout 20

    click "File/Open"
    # Go Online hangs
    click "File/Go Online"
    click "File/Exit"
    """)

# The fake tarvic: the step log of a player that did lines 2 and 4, then a hang that outlives SIGTERM
# in four ways; each process it leaves writes its pid first.
FAKE = textwrap.dedent("""\
    #!/bin/bash
    trap '' TERM
    printf '    0.000  script started, 4 steps\\n    0.002  line 2: timeout 20  ok (0.000 s)\\n' > "$TARVIC_E2E_OUT/steps.log"
    printf '    0.131  line 4: click File/Open  ok (0.120 s)\\n    0.140  box "Tarvic": "Open?" -> 1 (default)\\n' \\
      >> "$TARVIC_E2E_OUT/steps.log"
    echo $$ >> "$PIDS"
    setsid bash -c 'trap "" TERM; echo $$ >> "$PIDS"; while :; do sleep 0.2; done' &
    (bash -c 'trap "" TERM; echo $$ >> "$PIDS"; while :; do sleep 0.2; done' &)
    # As the end-to-end network runs a start: unshare ignores SIGTERM and waits for its child.
    unshare --net --fork --kill-child bash -c 'trap "" TERM; echo $$ >> "$PIDS"; while :; do sleep 0.2; done' &
    echo $! >> "$PIDS"
    for _ in $(seq 100); do [ "$(wc -l < "$PIDS")" -ge 5 ] && break; sleep 0.05; done
    echo started > "$TARVIC_E2E_OUT/ready"
    while :; do sleep 0.2; done
    """)



def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class BoundedStartTest(unittest.TestCase):
    def test_a_hung_start_is_ended_with_all_it_started_and_names_its_step(self):
        # Far longer than the fake needs to be ready, even on a busy machine.
        limit = 5
        with tempfile.TemporaryDirectory() as folder:
            work = os.path.join(folder, "work")
            os.makedirs(os.path.join(work, "prefix", "bin"))
            fake = os.path.join(work, "prefix", "bin", "tarvic")
            with open(fake, "w") as f:
                f.write(FAKE)
            os.chmod(fake, 0o755)
            script = os.path.join(folder, "hang.e2e")
            with open(script, "w") as f:
                f.write(SCRIPT)
            pids = os.path.join(folder, "pids")
            open(pids, "w").close()
            env = dict(os.environ, E2E_ROOT=ROOT, E2E_WORK=work, E2E_ARTIFACTS=os.path.join(folder, "art"),
                       E2E_TIMEOUT=str(limit), E2E_KILL_GRACE="1", E2E_NET="0",
                       PIDS=pids)
            command = 'source "$1"; E2E_NET_OPTIONS=(); e2e_play hang "$2"'
            harness = subprocess.Popen(["bash", "-c", command, "bash", LIB, script], env=env, text=True,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
            try:
                # Far past limit and grace: a harness that waits on the hang fails here.
                output, _ = harness.communicate(timeout=limit + 40)
            except subprocess.TimeoutExpired:
                output = "(the harness still waits)"
            finally:
                self.end(harness, pids)
            self.assertTrue(os.path.exists(os.path.join(folder, "art", "hang", "ready")), output)
            self.assertNotEqual(harness.returncode, 0, output)
            self.assertIn('it hung at line 6: click "File/Go Online"; the last step done: line 4: click File/Open',
                          output)
            with open(pids) as f:
                left = [int(p) for p in f.read().split()]
            self.assertEqual(len(left), 5)
            # Ended by the harness, not by the test's own clean-up.
            self.assertEqual([p for p in left if p in self.ended], [], output)

    def end(self, harness, pids):
        """Ends what the harness left, by the ids the fake wrote, and notes which it had to end."""
        self.ended = []
        if harness.poll() is None:
            os.killpg(harness.pid, signal.SIGKILL)
            harness.wait()
        with open(pids) as f:
            for pid in (int(p) for p in f.read().split()):
                if alive(pid):
                    self.ended.append(pid)
                    os.kill(pid, signal.SIGKILL)
        for _ in range(50):
            if not any(alive(p) for p in self.ended):
                break
            time.sleep(0.1)


# A fake tarvic that ends well, with its message log, after printing what the driver printed ($SAID).
SAYS = textwrap.dedent("""\
    #!/bin/bash
    printf '2\\tConfiguration online.\\n2\\tConfiguration offline.\\n' > "$TARVIC_MESSAGE_LOG"
    printf '%s\\n' "$SAID"
    """)


class DriverOutputTest(unittest.TestCase):
    def test_a_stop_past_its_bound_fails_the_start(self):
        cases = [
            ("ThreadScanner is Stopped...", True),
            ("Interface_Exit, WaitForSingleObject, WAIT_TIMEOUT", False),
        ]
        for said, passes in cases:
            with self.subTest(said=said), tempfile.TemporaryDirectory() as folder:
                work = os.path.join(folder, "work")
                os.makedirs(os.path.join(work, "prefix", "bin"))
                fake = os.path.join(work, "prefix", "bin", "tarvic")
                with open(fake, "w") as f:
                    f.write(SAYS)
                os.chmod(fake, 0o755)
                env = dict(os.environ, E2E_ROOT=ROOT, E2E_WORK=work, E2E_ARTIFACTS=os.path.join(folder, "art"),
                           E2E_NET="0", SAID=said)
                command = 'source "$1"; E2E_MESSAGES=(); e2e_play online /dev/null'
                done = subprocess.run(["bash", "-c", command, "bash", LIB], env=env, text=True,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
                self.assertEqual(done.returncode == 0, passes, done.stdout)
                if not passes:
                    self.assertIn("run-e2e: online: the stack's stop ran past its bound", done.stdout)


# A fake tarvic that saves a screenshot the size of its screen: the offscreen platform's 800x800, or, when
# HONOUR is 1, the one its platform's configuration file names.
SHOOTS = textwrap.dedent("""\
    #!/bin/bash
    printf '2\\tConfiguration loaded.\\n' > "$TARVIC_MESSAGE_LOG"
    python3 - "$TARVIC_E2E_OUT/01-main.png" <<'EOF'
    import json, os, struct, sys
    platform, size = os.environ.get("QT_QPA_PLATFORM", ""), (800, 800)
    if os.environ["HONOUR"] == "1" and platform.startswith("offscreen:configfile="):
        with open(platform.split("=", 1)[1]) as f:
            screen = json.load(f)["screens"][0]
        size = (screen["width"], screen["height"])
    with open(sys.argv[1], "wb") as f:
        f.write(b"\\x89PNG\\r\\n\\x1a\\n" + struct.pack(">I4sII", 13, b"IHDR", *size) + bytes([8, 2, 0, 0, 0]))
    EOF
    """)


class ScreenTest(unittest.TestCase):
    def test_a_start_gets_the_screen_asked_for(self):
        # (E2E_SCREEN, whether the program takes the platform's configuration, what the start prints or None
        # when it passes)
        cases = [
            ("1024x768", "1", None),
            ("1600x1000", "1", None),
            ("", "1", None),
            ("1024x768", "0", "run-e2e: sized: screenshots not of the screen's 1024x768: 01-main.png is 800x800"),
            ("1024", "1", "run-e2e: sized: E2E_SCREEN=1024 is no WIDTHxHEIGHT"),
        ]
        for screen, honour, message in cases:
            with self.subTest(screen=screen, honour=honour), tempfile.TemporaryDirectory() as folder:
                work = os.path.join(folder, "work")
                os.makedirs(os.path.join(work, "prefix", "bin"))
                fake = os.path.join(work, "prefix", "bin", "tarvic")
                with open(fake, "w") as f:
                    f.write(SHOOTS)
                os.chmod(fake, 0o755)
                env = dict(os.environ, E2E_ROOT=ROOT, E2E_WORK=work, E2E_ARTIFACTS=os.path.join(folder, "art"),
                           E2E_NET="0", E2E_SCREEN=screen, HONOUR=honour, QT_QPA_PLATFORM="offscreen")
                command = 'source "$1"; E2E_MESSAGES=(); e2e_play sized /dev/null'
                done = subprocess.run(["bash", "-c", command, "bash", LIB], env=env, text=True,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
                if message is None:
                    self.assertEqual(0, done.returncode, done.stdout)
                else:
                    self.assertNotEqual(0, done.returncode, done.stdout)
                    self.assertIn(message, done.stdout)


if __name__ == "__main__":
    unittest.main()
