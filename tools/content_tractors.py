#!/usr/bin/env python3
"""The four tractors' figures, in one place: the garage's tractor cards
print them and the level scene's tractors drive by them.

``HANDLING[t]`` holds tractor t's values; ``controller_fields(t)`` gives them as
`CarController` fields (docs/packages.md) and ``card_lines(t)`` as the garage
card's lines. Power is at the gearbox in hp, forces in N, masses in kg, speeds
in km/h. Nothing here writes files; run the module to print the table as JSON.

How the figures were chosen: power over mass grows from the Meadow to the
Titan, so the bigger tractor pulls harder; engine braking and rolling
resistance stop each within about 30 m from its top speed, and the heavier
ones, on brakes that grow less than their mass, take longer to stop.
"""
import json
import sys

NAMES = ("Meadow 50", "Harvest 85", "Ridge 120", "Titan 200")
IMPLEMENT_NAMES = ("Plough", "Seeder", "Sprayer", "Harvester")

HANDLING = (
    # Meadow 50: light and slow, a plough that takes a good share of its pull.
    {"power": 50, "maxSpeed": 32, "mass": 2400, "motorForce": 6500, "brakeForce": 14000,
     "engineBraking": 3000, "rollingResistance": 1200, "implementDrag": 1400, "steerFade": 0.55},
    {"power": 85, "maxSpeed": 38, "mass": 3400, "motorForce": 11000, "brakeForce": 17000,
     "engineBraking": 5600, "rollingResistance": 1700, "implementDrag": 1200, "steerFade": 0.6},
    {"power": 120, "maxSpeed": 42, "mass": 4600, "motorForce": 17000, "brakeForce": 20000,
     "engineBraking": 9500, "rollingResistance": 2300, "implementDrag": 1000, "steerFade": 0.62},
    # Titan 200: heavy, fast, strong; its brakes stop it more slowly than the Meadow's.
    {"power": 200, "maxSpeed": 45, "mass": 6500, "motorForce": 30000, "brakeForce": 24000,
     "engineBraking": 15000, "rollingResistance": 3200, "implementDrag": 2200, "steerFade": 0.65},
)

# Shared by all four.
COMMON = {"maxSteerAngle": 32.0, "turnScrub": 0.8, "maxReverseSpeed": 12.0}

# The trolley every tractor couples: mass, and the share of its load its wheels lose rolling.
TROLLEY_MASS = 400.0
TROLLEY_ROLLING = 0.05


def controller_fields(t):
    """Tractor t's `CarController` fields (its Body's mass is ``HANDLING[t]["mass"]``)."""
    h = HANDLING[t]
    out = {k: float(v) for k, v in h.items() if k != "mass"}
    out.update(COMMON)
    return out


def card_lines(t):
    """The garage card's lines for tractor t, by the names of their objects."""
    h = HANDLING[t]
    return {"Name": "Name: " + NAMES[t], "Power": "Power: %d hp" % h["power"],
            "Topspeed": "Top speed: %d km/h" % h["maxSpeed"], "Implement": "Implement: " + IMPLEMENT_NAMES[t]}


if __name__ == "__main__":
    json.dump([dict(controller_fields(t), mass=HANDLING[t]["mass"], card=card_lines(t)) for t in range(4)],
              sys.stdout, indent=1)
    sys.stdout.write("\n")
