"""The town's traffic for the scene builder: cars that loop the cross street,
each a kinematic body moved by a SplineFollower along a shared path, with
`Traffic` and a trigger volume ahead of its bumper that stops it for whatever
drives into its way; speed bumps named "Cube" in the lanes that it ignores; and
the TransportManager that lists the vehicles.

The loop keeps clear of the player's routes: the city courses cross the cross
street between x = -18 and 18, where a car stops for the tractor and drives on
when it has passed; the turns at the ends lie at x = +-31, short of the ditches
at +-35. Each volume sees only its own lane, so cars meeting in the turns or in
the other lane never hold each other.
"""
import math

from content_models import CAR_HEIGHT, CAR_LENGTH, CAR_WIDTH, car_look, material, part
from scene_dict import obj

STREET_Z = 52.0          # the cross street's middle line (content_scenery.town_environment)
LANE_OFFSET = 2.2        # each lane's middle from it: eastbound south, westbound north
TURN_X = 31.0            # the loop's turns
SPEED = 7.0              # metres a second, about 25 km/h
AHEAD = 5.0              # how far ahead of the bumper a car looks
GAP = 0.3                # between the bumper and its volume
VOLUME_WIDTH = 2.6       # one lane, not the other
# Clear of the ground's bounds (their margins included), so the volume is never
# even tested against it; the speed bumps reach into it.
VOLUME_FLOOR = 0.12
BODY_FLOOR = 0.15
# (paint, van) of each car; they start evenly spaced round the loop.
CARS = [(0, False), (1, True), (2, False)]
BUMPS_X = (-23.0, 23.0)  # both lanes, outside the stretch the courses cross
GROUP_NAME = "TownTraffic"  # everything of the traffic, the one part of the town with bodies
PATH_NAME = "TrafficPaths/CrossStreet"
TRAFFIC_NAME = "Traffic"


def loop_points():
    """The loop in the order the cars drive it: east in the south lane, round,
    west in the north lane, round. Points every 13 m keep the straights straight."""
    south, north = STREET_Z - LANE_OFFSET, STREET_Z + LANE_OFFSET
    r = LANE_OFFSET
    straight = [-26.0, -13.0, 0.0, 13.0, 26.0]
    pts = [(x, 0.0, south) for x in straight]
    pts += [(TURN_X - r * 0.3, 0.0, south + r * 0.35), (TURN_X + r * 0.4, 0.0, STREET_Z),
            (TURN_X - r * 0.3, 0.0, north - r * 0.35)]
    pts += [(x, 0.0, north) for x in reversed(straight)]
    pts += [(-TURN_X + r * 0.3, 0.0, north - r * 0.35), (-TURN_X - r * 0.4, 0.0, STREET_Z),
            (-TURN_X + r * 0.3, 0.0, south + r * 0.35)]
    return [[round(c, 3) + 0.0 for c in p] for p in pts]


def _polyline_length(pts):
    return sum(math.dist(pts[i], pts[(i + 1) % len(pts)]) for i in range(len(pts)))


def _polyline_pose(pts, distance):
    """About where the follower puts a car `distance` along the loop, and its yaw:
    authored there, the car stands in its lane before its first step too."""
    for i in range(len(pts)):
        a, b = pts[i], pts[(i + 1) % len(pts)]
        d = math.dist(a, b)
        if distance <= d or i == len(pts) - 1:
            t = min(distance / d, 1.0) if d else 0.0
            at = [round(a[k] + (b[k] - a[k]) * t, 3) + 0.0 for k in range(3)]
            return at, round(math.degrees(math.atan2(b[0] - a[0], b[2] - a[2])), 2) + 0.0
        distance -= d


def volume_box():
    """The trigger ahead of a car, in the car's space (it faces +z). It watches
    bodies only: the cars stop for nothing static, and the town's scenery it drives
    past would otherwise cost contact tests every step."""
    height = CAR_HEIGHT - VOLUME_FLOOR
    return {"type": "BoxCollider", "isTrigger": True, "bodiesOnly": True, "size": [VOLUME_WIDTH, height, AHEAD],
            "center": [0, VOLUME_FLOOR + height / 2, CAR_LENGTH / 2 + GAP + AHEAD / 2]}


def car(i, path, paint, van, distance, pose):
    height = CAR_HEIGHT + (0.4 if van else 0.0) - BODY_FLOOR
    at, yaw = pose
    return obj("Car%d" % i, [
        {"type": "Body", "mass": 1200.0, "isKinematic": True, "useGravity": False},
        {"type": "BoxCollider", "size": [CAR_WIDTH, height, CAR_LENGTH], "center": [0, BODY_FLOOR + height / 2, 0]},
        {"type": "SplineFollower", "path": path, "speed": SPEED, "distance": round(distance, 3)},
        {"type": "Traffic"},
    ], [obj("Ahead", [volume_box()]), car_look(paint, van)], position=at, rotation=[0, yaw, 0])


BUMP = material("SpeedBump", (0.95, 0.78, 0.10))
BUMP_HEIGHT = 0.2


def speed_bump(x, z):
    """A hump across one lane, solid and tall enough to reach into a passing car's
    volume; named "Cube", so the traffic would never stop for it even as a body (as
    static scenery the volume does not watch it at all)."""
    return obj("Cube", [{"type": "BoxCollider", "size": [0.6, BUMP_HEIGHT, 3.4], "center": [0, BUMP_HEIGHT / 2, 0]}],
               # Half a cylinder lying across the lane shows.
               [part("Look", "cylinder", (0, 0, 0), (0.8, 3.4, 2 * BUMP_HEIGHT), BUMP, (90, 0, 0))],
               position=[x, 0, z])


def town_traffic(env_path):
    """The group to add to the town's environment at `env_path`: the path, the
    registry with its cars, the speed bumps."""
    pts = loop_points()
    length = _polyline_length(pts)
    path = "/".join((env_path, GROUP_NAME, PATH_NAME))
    cars = []
    for i, (paint, van) in enumerate(CARS):
        start = i * length / len(CARS)
        cars.append(car(i, path, paint, van, start, _polyline_pose(pts, start)))
    bumps = [speed_bump(x, STREET_Z + side * LANE_OFFSET) for x in BUMPS_X for side in (-1, 1)]
    return obj(GROUP_NAME, children=[
        obj("TrafficPaths", children=[obj("CrossStreet", [{"type": "SplinePath", "closed": True, "points": pts}])]),
        obj(TRAFFIC_NAME, [{"type": "TransportManager"}], cars),
        obj("SpeedBumps", children=bumps),
    ])
