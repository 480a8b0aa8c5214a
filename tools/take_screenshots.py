#!/usr/bin/env python3
"""Plays the game through its automation driver and writes the screenshots shown
in the README: splash, main menu, garage, mission selection, a level on foot, a
level driving and the success dialog.

    python3 tools/take_screenshots.py [--binary build/dev/app/harvona] [--out docs/screenshots]

Works without a display (SDL's offscreen driver)."""
import argparse
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Game:
    def __init__(self, binary):
        env = dict(os.environ, SDL_VIDEODRIVER=os.environ.get("SDL_VIDEODRIVER", "offscreen"))
        self.proc = subprocess.Popen([binary, "--drive", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, env=env)

    def send(self, **command):
        self.proc.stdin.write(json.dumps(command) + "\n")
        self.proc.stdin.flush()
        answer = json.loads(self.proc.stdout.readline())
        if not answer.get("ok"):
            sys.exit("harvona: %s -> %s" % (json.dumps(command), answer.get("error")))
        return answer

    def step(self, seconds):
        return self.send(cmd="step", seconds=seconds)

    def click(self, path):
        self.send(cmd="click", path=path)
        self.step(0.1)

    def active(self, path):
        return self.send(cmd="active", path=path)["activeInHierarchy"]

    def shot(self, out, name):
        path = os.path.join(out, name + ".png")
        self.send(cmd="screenshot", file=os.path.abspath(path))
        print("wrote", path)

    def quit(self):
        self.proc.stdin.write(json.dumps({"cmd": "quit"}) + "\n")
        self.proc.stdin.flush()
        self.proc.wait(timeout=30)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "dev", "app", "harvona"))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "screenshots"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    game = Game(args.binary)
    game.step(0.4)
    game.shot(args.out, "splash")
    game.click("Canvas/PrivacyPanel/Accept")
    game.step(2.2)
    game.shot(args.out, "main-menu")
    game.click("Canvas/MainMenuPanel/Buttons/Play")
    game.click("Canvas/GaragePanel/RightArrow")
    game.step(0.5)
    game.shot(args.out, "garage")
    game.click("Canvas/GaragePanel/LeftArrow")
    game.click("Canvas/GaragePanel/NextButton")
    game.click("Canvas/MissionSelectionPanel/Modes/OffRoad")
    game.shot(args.out, "mission-selection")

    game.send(cmd="setpref", key="SelectedVehicle", type="int", value=0)
    game.send(cmd="static", name="General.CurrentLevel", value=0)
    game.send(cmd="load", scene="GamePlay")
    game.step(4.5)
    game.send(cmd="hold", key="W", down=True)
    for _ in range(200):
        game.step(0.05)
        if game.active("Canvas/DoorButton"):
            break
    game.send(cmd="hold", key="W", down=False)
    game.shot(args.out, "level-on-foot")
    game.click("Canvas/DoorButton")
    game.step(2.0)
    for _ in range(600):
        if game.send(cmd="get", path="Canvas/Objective/Ok", component="Button", field="interactable")["value"]:
            break
        game.step(1 / 60)
    game.click("Canvas/Objective/Ok")
    game.send(cmd="hold", key="W", down=True)
    game.step(2.5)
    game.send(cmd="hold", key="W", down=False)
    game.shot(args.out, "level-driving")
    game.send(cmd="call", path="LevelController", component="UIScript", method="SuccessFunction")
    # A won level shows an interstitial first; the dialog's coins count up once it closes.
    seen = False
    for _ in range(400):
        ads = [a for a in game.send(cmd="ads")["ads"] if a.get("fullScreen")]
        if not ads:
            if seen or _ > 40:
                break
            game.step(0.05)
            continue
        seen = True
        if ads[0].get("closable"):
            game.send(cmd="ad", action="close", id=ads[0]["id"])
        game.step(0.05)
    game.step(1.5)
    game.shot(args.out, "success")
    game.quit()


if __name__ == "__main__":
    main()
