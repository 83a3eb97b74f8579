"""The accessible tree as the window scenarios read it, the same from both platforms'
interfaces: nodes with a role ("push button", "label", "alert", "menu bar", or the platform's
own), the name a screen reader reads, their state, and a way to press them."""

WAIT = 10  # seconds a step's outcome may take to show


class Failure(Exception):
    pass


class Node:
    """One element of the tree; `press` is how the platform presses it, where it can be."""

    def __init__(self, role, name, enabled=True, showing=True, focused=False, children=(),
                 press=None):
        self.role, self.name, self.enabled = role, name or "", enabled
        self.showing, self.focused, self.children = showing, focused, list(children)
        self._press = press

    def press(self):
        if self._press is None:
            raise Failure(f"the {self.role} «{self.name}» cannot be pressed")
        self._press()


def walk(node):
    yield node
    for child in node.children:
        yield from walk(child)


def shown(root, role=None):
    return [n for n in walk(root) if n.showing and (role is None or n.role == role)] \
        if root is not None else []


def button(root, name):
    found = [n for n in shown(root, "push button") if n.name == name]
    if not found:
        raise Failure(f"no button named «{name}» on screen")
    return found[0]


def dump(root):
    lines = []

    def visit(node, depth):
        flags = [flag for flag, on in (("showing", node.showing), ("enabled", node.enabled),
                                       ("focused", node.focused)) if on]
        lines.append(f"{'  ' * depth}{node.role} {node.name!r} [{', '.join(flags)}]")
        for child in node.children:
            visit(child, depth + 1)

    if root is not None:
        visit(root, 0)
    return "\n".join(lines) or "(no accessible application)"
