"""Ways out of the running profiler while something waits for the user: the
gamma and gc prompts of the buttons and the Cmd> prompt. The program must end
as a plain exit does: exit code 0, and the measurement's own stop path run
(its "stopped" line in the console's log)."""

import glob
import os
import time

from harness import Program, click, expect, geometry, key, main, run, wait_for_window

MAIN = "^VORNIX 7.6  2011/6/23$"
CONSOLE = "^TextWindow 0$"
BUTTONS = "^ButtonBox$"


def logs():
    return set(glob.glob("VORNIX*.LOG"))


def start_logging(console):
    """Start Log from the console's context menu: right click, then the fourth
    item (Select, Window Info., Command, Start Log) by the keyboard. Answers
    the log file it made."""
    before = logs()
    _, _, w, h = geometry(console)
    click(console, w // 2, h // 2, button=3)
    for k in ("Down", "Down", "Down", "Down", "Return"):
        run("xdotool", "key", k, check=True)
        time.sleep(0.15)
    deadline = time.time() + 10
    while time.time() < deadline and not (logs() - before):
        time.sleep(0.2)
    new = sorted(logs() - before)
    expect(new, "Start Log made no log file")
    return new[-1]


def running_profiler(exe):
    """Starts the program, logs its console and starts the measurement."""
    p = Program(exe, "--simulated-camera", cwd=os.getcwd())
    main_window = wait_for_window(MAIN)[0]
    console = wait_for_window(CONSOLE)[0]
    buttons = wait_for_window(BUTTONS)[0]
    time.sleep(2.5)  # the main window's drop animation and pause
    log = start_logging(console)
    key(main_window, "s")
    time.sleep(6)  # the camera opens (a 3 s pause) and frames flow
    return p, main_window, console, buttons, log


def press_button(buttons, index):
    """Buttons 0 to 3 in a 2 x 2 grid: Save, gc on/off, gamma, gc."""
    _, _, w, h = geometry(buttons)
    click(buttons, w // 4 if index % 2 == 0 else 3 * w // 4, 3 * h // 4 if index >= 2 else h // 2)


def ends_cleanly(p, t0, log, what):
    """t0: before the key that asks to exit (its focus click included)."""
    code = p.wait(20)
    took = time.time() - t0
    print(f"    {what}: ended in {took:.2f} s", flush=True)
    expect(code == 0, f"{what}: exit code {code}")
    with open(log, encoding="latin-1") as f:
        text = f.read()
    expect("started" in text, f"{what}: the log never saw the measurement start: {text!r}")
    expect("stopped" in text, f"{what}: the measurement's stop path did not run: {text!r}")


def test_x_while_the_gamma_prompt_waits(exe):
    p, main_window, _, buttons, log = running_profiler(exe)
    try:
        press_button(buttons, 2)
        time.sleep(1)  # "Input gamma:" waits
        t0 = time.time()
        key(main_window, "x")
        ends_cleanly(p, t0, log, "X at the gamma prompt")
    finally:
        p.kill()


def test_escape_while_the_gc_prompt_waits(exe):
    p, main_window, _, buttons, log = running_profiler(exe)
    try:
        press_button(buttons, 3)
        time.sleep(1)  # "Input gc:" waits
        t0 = time.time()
        key(main_window, "Escape")
        ends_cleanly(p, t0, log, "Escape at the gc prompt")
    finally:
        p.kill()


def test_x_while_the_command_prompt_waits(exe):
    p, main_window, console, _, log = running_profiler(exe)
    try:
        key(console, "space")
        time.sleep(1)  # "Cmd>" waits
        t0 = time.time()
        key(main_window, "x")
        ends_cleanly(p, t0, log, "X at the Cmd> prompt")
    finally:
        p.kill()


def test_x_while_the_camera_opens(exe):
    # A camera that sends nothing: Start's open waits for a first frame (three
    # attempts of 3 s and 3 s). X in the middle ends the program as a plain
    # exit does, not after the exit's 2 s patience with the worker killed.
    p = Program(exe, "--simulated-camera", "--camera-fault=stall:0:60", cwd=os.getcwd())
    try:
        main_window = wait_for_window(MAIN)[0]
        console = wait_for_window(CONSOLE)[0]
        time.sleep(2.5)
        log = start_logging(console)
        key(main_window, "s")
        time.sleep(2)   # "initializing...": the open waits
        t0 = time.time()
        key(main_window, "x")
        code = p.wait(20)
        took = time.time() - t0
        print(f"    X while the camera opens: ended in {took:.2f} s", flush=True)
        expect(code == 0, f"exit code {code}")
        expect(took < 1.8, f"the exit took {took:.2f} s: the worker was not let go")
        with open(log, encoding="latin-1") as f:
            text = f.read()
        expect("initializing..." in text and "stopped" in text, f"the open did not give up: {text!r}")
    finally:
        p.kill()


if __name__ == "__main__":
    main([test_x_while_the_gamma_prompt_waits,
          test_escape_while_the_gc_prompt_waits,
          test_x_while_the_command_prompt_waits,
          test_x_while_the_camera_opens])
