#!/usr/bin/env python3
"""Pictures of the sample's pages at several sizes, for looking at the sample's art.

  sample/tools/shots.py [--build BUILD] [--out OUT] [--size WxH]...

plays the sample's scripts (sample/scripts/purchase.txt and referral.txt, written for
1024 x 768) through the sample host zm-host at each size, each session on a fresh
copy of the build's sample install, with every pointer position moved to where the
design point lies in a window of that size (the menu is scaled and letterboxed), and
writes one PNG file per page and size to OUT (BUILD/sample-shots):

  order-WxH.png       the purchase menu's order form, filled in
  warning-WxH.png     the order form's warning
  thank-you-WxH.png   the thank-you page after the order was sent
  front-WxH.png       the referral menu's front page
  game-list-WxH.png   the game list
  game-page-WxH.png   a game's page

The purchase session posts its order to zm-host's order server on 127.0.0.1:47120,
inside a private network namespace (scripts/private-network.sh) where the machine
allows one. Sizes default to 800x600, 1024x768 and 1920x1080.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# The frames of each script that show a page, as the scripts' comments name them.
PAGES = {
    "purchase": {30: "order", 40: "warning", 70: "thank-you"},
    "referral": {5: "front", 30: "game-list", 50: "game-page"},
}

MOUSE_MESSAGES = ("WM_MOUSEMOVE", "WM_LBUTTONDOWN", "WM_LBUTTONUP", "WM_RBUTTONDOWN", "WM_RBUTTONUP",
                  "WM_MOUSEWHEEL")


def design_point(width, height, x, y):
    """Where the design point (x, y) lies in a window of that size (tests/support/DesignPoint.h)."""
    height_decides = width / height >= 1.3333334
    scale = height / 768.0 if height_decides else width / 1024.0
    left = (width - int(1024 * scale)) // 2 if height_decides else 0
    top = 0 if height_decides else (height - int(768 * scale)) // 2
    return left + int(x * scale), top + int(y * scale)


def scaled_script(text, width, height):
    lines = []
    for line in text.splitlines():
        words = line.split()
        if len(words) >= 4 and words[1].upper() in MOUSE_MESSAGES:
            value = int(words[3], 0)
            x, y = design_point(width, height, value & 0xFFFF, value >> 16)
            line = re.sub(re.escape(words[3]), "0x%04X%04X" % (y, x), line, count=1)
        lines.append(line)
    return "\n".join(lines) + "\n"


def run_session(build, menu, width, height, work, out):
    install = os.path.join(work, "%s-%dx%d" % (menu, width, height))
    subprocess.run([os.path.join(ROOT, "scripts", "copy-sample-install.sh"), install], check=True)
    script = os.path.join(work, "%s-%dx%d.txt" % (menu, width, height))
    with open(os.path.join(ROOT, "sample", "scripts", menu + ".txt")) as f:
        text = f.read()
    with open(script, "w") as f:
        f.write(scaled_script(text, width, height))
    frames = os.path.join(work, "frames-%s-%dx%d" % (menu, width, height))
    os.makedirs(frames)
    network = [os.path.join(ROOT, "scripts", "private-network.sh")]
    if subprocess.run(network + ["true"], stderr=subprocess.DEVNULL).returncode != 0:
        network = []
    env = dict(os.environ, ZELMORANTMOLVIX_REGISTRY_DIR=os.path.join(install, "registry"))
    pages = PAGES[menu]
    command = network + [
        os.path.join(build, "bin", "zm-host"), "--install", os.path.join(install, "game"), "--id", "1001",
        "--name", "Bubble Harbour", "--channel", "7", "--price", "19.95", "--order-server", "47120",
        "--menu", menu, "--size", "%dx%d" % (width, height), "--mode", "4", "--script", script,
        "--frames", "90", "--png-frames", ",".join(str(n) for n in sorted(pages)), "--png-dir", frames]
    result = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stdout)
        raise SystemExit("shots.py: the %s session at %dx%d failed" % (menu, width, height))
    written = []
    for number, page in pages.items():
        source = os.path.join(frames, "%s-frame-%04d.png" % (menu, number))
        target = os.path.join(out, "%s-%dx%d.png" % (page, width, height))
        shutil.copy(source, target)
        written.append(target)
    return written


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--out")
    parser.add_argument("--size", action="append")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    out = os.path.abspath(args.out or os.path.join(build, "sample-shots"))
    os.makedirs(out, exist_ok=True)
    sizes = args.size or ["800x600", "1024x768", "1920x1080"]
    with tempfile.TemporaryDirectory(prefix="zm-shots.", dir=build) as work:
        for size in sizes:
            width, height = (int(v) for v in size.lower().split("x"))
            for menu in PAGES:
                for path in run_session(build, menu, width, height, work, out):
                    print("Written: " + path)


if __name__ == "__main__":
    main()
