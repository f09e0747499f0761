#!/usr/bin/env python3
"""A fixed-seed generator of long mixed host call scripts.

    python3 tests/dos/mixed_script.py SEED CALLS > FILE.calls

The DOS test (run_dos.py) replays its scripts under DOSBox; the same
generator makes long scripts to time `ncr640 run --image` with. Each script
opens the display and sets a window, then makes CALLS calls of every kind.
"""

import random
import sys


# The same idea as the emulator test's corpus (tests/test_realmode.cpp): calls
# that stay inside the driver's contract (the clip window maps onto the
# screen; shapes may reach past it), plus the queries, whose result lines are
# compared too, and in some scripts Close and a new Open, or a Close at the end.
class ScriptGenerator:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.zoom = 1

    def range(self, lo, hi):
        return self.rng.randint(lo, hi)

    def x(self):
        return self.range(-100, 740)

    def y(self):
        return self.range(-100, 500)

    def d(self):
        return self.range(-200, 200)

    def script(self, calls):
        lines = [f"Open {self.range(1, 8)}"] + self.window()
        # One script in four closes and opens again early on.
        reopen = self.range(0, calls // 3) if self.range(0, 3) == 0 else -1
        for i in range(calls):
            lines += self.reopen() if i == reopen else self.call()
        # One in six ends with Close, whose BIOS mode set clears the text screen.
        if self.range(0, 5) == 0:
            lines.append("Close")
        return "\n".join(lines) + "\n"

    # A saved rectangle would come back from the new, unwritten ScratchBuffer,
    # so RestoreRect drops it first; Open resets the zoom, so the window is
    # set again.
    def reopen(self):
        return ["RestoreRect", "Close", f"Open {self.range(1, 8)}"] + self.window()

    # Zoom 1 with a window anywhere on the screen, or zoom 2 over the whole screen.
    def window(self):
        if self.range(0, 3) == 0:
            self.zoom = 2
            return ["SetZoom 2", "SetOrigin 0 0", "SetClipWindow 0 0 1279 799"]
        self.zoom = 1
        x1, y1 = self.range(0, 300), self.range(0, 200)
        return ["SetZoom 1", f"SetOrigin {x1} {y1}",
                f"SetClipWindow 0 0 {self.range(150, 639 - x1)} {self.range(100, 399 - y1)}"]

    def text(self):
        return self.rng.choice(['"A_A"', '"Hello, world"', '"\\xC1 bar"', '""'])

    def bytes(self, n):
        return "bytes(" + " ".join(f"{self.range(0, 255):02X}" for _ in range(n)) + ")"

    def call(self):
        x, y, d, r = self.x, self.y, self.d, self.range
        k = r(0, 29)
        if k == 0: return [f"Line {x()} {y()} {x()} {y()}"]
        if k == 1: return [f"LineBy {d()} {d()}"]
        if k == 2: return [f"DashedLine {x()} {y()} {x()} {y()}"]
        if k == 3: return [f"ThickLine {x()} {y()} {x()} {y()}"]
        if k == 4: return [f"WideLine {x()} {y()} {x()} {y()} {r(1, 30)} {r(0, 1)}"]
        if k == 5: return [f"Ellipse {x()} {y()} {r(0, 120)} {r(0, 120)} {r(0, 1)}"]
        if k == 6: return [f"DrawArc {x()} {y()} {x()} {y()} {x()} {y()} {r(1, 100)} {r(1, 20)}"]
        if k == 7: return [f"FillRect {x()} {y()} {x()} {y()}"]
        if k == 8: return [f"ClearRect {x()} {y()} {r(-100, 100)} {r(-100, 100)}"]
        if k == 9: return [f"InvertRect {x()} {y()} {x()} {y()}"]
        if k == 10: return [f"SetColor {r(1, 15) if r(0, 7) else r(0, 17)}"]
        if k == 11: return [self.rng.choice(["SetXorMode", "SetNormalMode", "SetHighlightMode"])]
        if k == 12: return [f"DrawGrid {r(4, 40)}"]
        if k == 13: return [f"TextAt 40 {self.text()} {x()} {y()}"]
        if k == 14: return [f"ScaledTextAt 40 {self.text()} {x()} {y()} {r(1, 6)}"]
        if k == 15: return [f'StrokeStringAt "AA A" {x()} {y()} {r(1, 5)}']
        if k == 16: return [f'GlyphStringAt "A_A" {x()} {y()}']
        if k == 17:
            h, w = r(1, 12), r(1, 3)
            return [f"DrawBitmap {self.bytes(h * w)} {h} {w} {x()} {y()} {r(0, 3)} {r(0, 3)} {r(0, 7)}"]
        if k == 18: return [f"DrawDotList 3 [{x()} {y()}, {d()} {d()}, {d()} {d()}]"]
        if k == 19:
            x1, y1 = r(0, 600), r(0, 380)
            return [f"SaveRect {x1} {y1} {r(x1, 639)} {r(y1, 399)}"]
        if k == 20: return ["RestoreRect"]
        if k == 21: return [f"ReadRows {r(0, 399)} {r(0, 20)}"]
        if k == 22: return [f"DrawCursor {r(0, 1)} {r(0, 639) * self.zoom} {r(0, 399) * self.zoom}"]
        if k == 23: return [f"SetCursorShape {r(0, 1)} {r(2, 30)}"]
        if k == 24: return [self.rng.choice(["SaveState", "RestoreState"])]
        if k == 25: return [f"MoveTo {x()} {y()}"]
        if k == 26: return [f"EllipseBy {d()} {d()} {r(0, 80)} {r(0, 80)} {r(0, 1)}"]
        if k == 27: return self.window()
        if k == 28: return [self.rng.choice(["GetZoom", "GetColor", "GetScratchBuffer", "GetScreenExtent"])]
        return [f"WideLineBy {d()} {d()} {r(1, 20)} {r(0, 1)}"]


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    sys.stdout.write(ScriptGenerator(int(sys.argv[1])).script(int(sys.argv[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
