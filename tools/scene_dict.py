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
