"""The console as a user meets it in the running program: the Cmd> prompt
on Space, and Ctrl+Q on a text window."""

import os
import time

from harness import Program, expect, key, main, screenshot, type_text, wait_for_window, windows_named

MAIN = "^VORNIX 7.6  2011/6/23$"
CONSOLE = "^TextWindow 0$"


def start(exe):
    p = Program(exe)
    wait_for_window(MAIN, timeout=60)
    console = wait_for_window(CONSOLE, timeout=60)[0]
    time.sleep(2.5)  # the main window's drop animation and pause
    return p, console


def test_typed_exit_at_the_prompt_ends_the_program(exe):
    p, console = start(exe)
    try:
        # A wrong command is refused and the program goes on.
        key(console, "space")
        type_text("Exit")
        key(console, "Return")
        time.sleep(1)
        expect(p.proc.poll() is None, "the program ended on 'Exit'")
        key(console, "space")
        type_text("exit")
        screenshot(os.path.abspath("console_exit.png"))
        key(console, "Return")
        expect(p.wait(20) == 0, "'exit' did not end the program with 0")
    finally:
        p.kill()


def test_ctrl_q_closes_the_text_window(exe):
    p, console = start(exe)
    try:
        key(console, "ctrl+q")
        deadline = time.time() + 10
        while time.time() < deadline and windows_named(CONSOLE):
            time.sleep(0.2)
        expect(not windows_named(CONSOLE), "Ctrl+Q left the text window open")
        expect(p.proc.poll() is None, "the program ended with its console")
        key(wait_for_window(MAIN)[0], "x")
        expect(p.wait(20) == 0, "X did not end the program with 0")
    finally:
        p.kill()


if __name__ == "__main__":
    main([test_typed_exit_at_the_prompt_ends_the_program,
          test_ctrl_q_closes_the_text_window])
