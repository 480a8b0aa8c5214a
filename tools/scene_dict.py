"""The one way the content generators write a scene object, as a dict (its UI
components come from ui_look)."""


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


def binding(target, component, method, arg=None):
    """A persistent call: `method` of the `component` on the object at path `target`."""
    b = {"target": target, "component": component, "method": method}
    if arg is not None:
        b["arg"] = arg
    return b


def box(size, center=(0, 0, 0), trigger=False, enabled=True):
    """A BoxCollider; a trigger reports overlaps instead of colliding."""
    c = {"type": "BoxCollider", "size": list(size), "center": list(center)}
    if trigger:
        c["isTrigger"] = True
    if not enabled:
        c["enabled"] = False
    return c


def rounded(v):
    return round(v, 4) + 0.0  # no -0.0 in the output


def vec(v):
    return [rounded(x) for x in v]
