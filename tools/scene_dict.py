"""The one way the content generators write a scene object, and the UI components
they all place it with, as dicts."""


def obj(name, components=None, children=None, **keys):
    """An object with `name`, its other keys (position, tag, active, ...), and its
    components and children when there are any."""
    o = {"name": name}
    o.update(keys)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pos=(0, 0), size=(100, 100)):
    return {"type": "UiRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def full_rect():
    # sizeDelta 0: the parent's rectangle exactly (the default adds 100 units).
    return {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def image(colour, **extra):
    c = {"type": "Image", "color": list(colour)}
    c.update(extra)
    return c
