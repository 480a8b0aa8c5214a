"""The look of every generated screen (docs/look.md): the palette by role, the
type scale, and the UI components the content tools place with, as dicts."""

FIELD = [0.14, 0.36, 0.20, 1]         # backdrops
HARVEST = [0.95, 0.65, 0.09, 1]       # the screen's main action
SKY = [0.17, 0.45, 0.73, 1]           # other actions
BRICK = [0.72, 0.27, 0.18, 1]         # back, leave, dismiss
PANEL = [0.97, 0.95, 0.88, 1]         # message cards
INK = [0.16, 0.15, 0.13, 1]           # text on cards and on harvest
INK_SOFT = [0.33, 0.31, 0.27, 1]      # body text on cards
CREAM = [1.0, 0.97, 0.88, 1]          # text on greens, sky, brick and scrims
GOLD = [1.0, 0.79, 0.16, 1]           # coins, stars, rewards
SCRIM = [0.04, 0.12, 0.06, 0.8]       # behind a dialog over the level
PLATE = [0.0, 0.0, 0.0, 0.35]         # controls over the scene
TRACK = [0.0, 0.0, 0.0, 0.5]          # behind a bar's fill
READOUT = [0, 0, 0, 0.55]             # a work's progress over the scene
WHITE = [1, 1, 1, 1]                  # text on a read-out
CAPTION, BODY, LABEL, HEADING, DISPLAY = 22, 28, 36, 48, 64


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pos=(0, 0), size=(100, 100)):
    return {"type": "UiRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretched(anchor_min=(0, 0), anchor_max=(1, 1), size=(0, 0)):
    """A rectangle spanning its anchors; `size` is added to that span."""
    return {"type": "UiRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max), "sizeDelta": list(size)}


def full_rect():
    # sizeDelta 0: the parent's rectangle exactly (the default adds 100 units).
    return stretched()


def inset(by):
    """The parent's rectangle less `by` units on every side."""
    return stretched(size=(-2 * by, -2 * by))


def image(colour, **extra):
    c = {"type": "Image", "color": list(colour)}
    c.update(extra)
    return c


def text(value, size=LABEL, colour=CREAM, align=4):
    return {"type": "Text", "text": value, "fontSize": size, "color": list(colour), "alignment": align}
