#!/usr/bin/env python3
"""Writes the level templates Level2 ... Level10, their rows of the two text tables and the game
manager's level list from the short descriptions below.

    scripts/make_levels.py            # rewrite the files in assets/
    scripts/make_levels.py --check    # exit 1 when the files in assets/ differ from what it writes

A level is described by its platform (rectangles of whole metres that together make the floor),
the roads on its outline, fence gaps, the wall height, obstacles, item and battery spawn points,
the bear's place, the battery share and pauses, and its waves and items. Everything a level needs
besides (walls, trims, edges, fences, climbing-finish zones, reset zone, spawners) is derived from
the outline, so a new shape cannot forget a piece. Level 1 (the tutorial level) is written by hand
and left alone; its table rows are kept as they are.
"""

import json
import math
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"

# Fog bands of a road and its wall, in world heights (the level stands at y = -52).
FOG = {"_VisibleHeightFogStart": -61.9, "_VisibleHeightFogEnd": -54.93,
       "_NonVisibleHeightFogStart": -58.0, "_NonVisibleHeightFogEnd": -42.59}

ITEM_CRATE, ITEM_BARREL, ITEM_BLOCK, ITEM_VASE, ITEM_STACK, ITEM_EXPLOSIVE = 1, 2, 3, 4, 5, 6
BOT, HEAVY = 1, 2


def box(name, layer, center, size, material=None, collider=None, walkable=False):
    node = {"name": name, "layer": layer, "position": list(center), "scale": list(size), "components": []}
    if collider:
        c = {"type": "BoxCollider", "_size": [1, 1, 1]}
        if collider == "trigger":
            c["_isTrigger"] = True
        if walkable:
            c["_walkable"] = True
            c["_friction"] = 0.4
        node["components"].append(c)
    if material:
        node["components"].append({"type": "MeshRenderer", "mesh": "mesh:Box", "material": "material:" + material})
    if not node["components"]:
        del node["components"]
    return node


def r3(v):
    return [round(x, 4) for x in v]


class Outline:
    """The floor as a set of 1 m cells, and its boundary as straight segments with outward normals."""

    def __init__(self, rects):
        self.cells = set()
        for x0, x1, z0, z1 in rects:
            for i in range(x0, x1):
                for j in range(z0, z1):
                    self.cells.add((i, j))
        self.segments = self._segments()

    def inside(self, x, z, margin=0.0):
        for dx in (-margin, 0, margin):
            for dz in (-margin, 0, margin):
                if (math.floor(x + dx), math.floor(z + dz)) not in self.cells:
                    return False
        return True

    def _segments(self):
        # Unit edges keyed by (normal, line coordinate): a list of starting positions along the line.
        units = {}
        for i, j in self.cells:
            for n, nb, line, start in (((1, 0), (i + 1, j), i + 1, j), ((-1, 0), (i - 1, j), i, j),
                                       ((0, 1), (i, j + 1), j + 1, i), ((0, -1), (i, j - 1), j, i)):
                if nb not in self.cells:
                    units.setdefault((n, line), []).append(start)
        segments = []
        for (n, line), starts in sorted(units.items()):
            starts.sort()
            a = prev = starts[0]
            for s in starts[1:] + [None]:
                if s is not None and s == prev + 1:
                    prev = s
                    continue
                segments.append({"n": n, "line": line, "a": a, "b": prev + 1})
                if s is not None:
                    a = prev = s
        return segments

    def find(self, side, along, line=None):
        """The outermost segment facing `side` ('N', 'S', 'E', 'W') that holds the point `along`
        (or the one on `line`, for the edges of a hole)."""
        n = {"N": (0, 1), "S": (0, -1), "E": (1, 0), "W": (-1, 0)}[side]
        best = None
        for s in self.segments:
            if s["n"] == n and s["a"] <= along <= s["b"] and line in (None, s["line"]):
                if best is None or (s["line"] - best["line"]) * (n[0] + n[1]) > 0:
                    best = s
        if best is None:
            raise SystemExit(f"no {side} edge holds {along}")
        return best


def seg_point(s, along, out):
    """World point (x, z) on segment s at `along`, pushed `out` metres along its normal."""
    nx, nz = s["n"]
    if nx:
        return s["line"] + nx * out, along
    return along, s["line"] + nz * out


def seg_box(s, out, thickness, length=None):
    """Center (x, z) and size (sx, sz) of a strip along segment s, `out` metres outward."""
    mid = (s["a"] + s["b"]) / 2
    length = (s["b"] - s["a"]) if length is None else length
    x, z = seg_point(s, mid, out)
    if s["n"][0]:
        return (x, z), (thickness, length)
    return (x, z), (length, thickness)


def seg_name(s):
    side = {(0, 1): "N", (0, -1): "S", (1, 0): "E", (-1, 0): "W"}[s["n"]]
    return f"{side}{s['line']}_{s['a']}_{s['b']}".replace("-", "m")


YAW = {(0, 1): 0, (0, -1): 180, (1, 0): 90, (-1, 0): -90}


def build_level(number, d):
    outline = Outline(d["rects"])
    depth = d["wall"]  # how far below the top the bots appear
    ground = depth + 3  # the foot of the walls
    children = []

    platform = {"name": "Platform", "children": []}
    for k, (x0, x1, z0, z1) in enumerate(d["rects"]):
        platform["children"].append(box(f"Floor{k}", 7, ((x0 + x1) / 2, -0.5, (z0 + z1) / 2), (x1 - x0, 1, z1 - z0),
                                        "LevelPlatform", collider="solid", walkable=True))
    children.append(platform)
    children.append(box("Ground", 0, (0, -ground - 0.5, 0), (240, 1, 240), "LevelGround"))

    trims, walls, edges, fences, finish = [], [], [], [], []
    road_sides = {}
    for road in d["roads"]:
        s = outline.find(road["side"], road["at"])
        road_sides.setdefault(id(s), s)
    gaps = {}
    for side, a, b, *line in d.get("fence_gaps", []):
        s = outline.find(side, (a + b) / 2, *line)
        gaps.setdefault(id(s), []).append((a, b))
    for s in outline.segments:
        name = seg_name(s)
        length = s["b"] - s["a"]
        c, size = seg_box(s, -0.05, 0.2, length + 0.1)
        trims.append(box("Trim" + name, 0, (c[0], -0.75, c[1]), (size[0], 0.5, size[1]), "LevelPlatformTrim"))
        c, size = seg_box(s, -0.3, 0.4, length - 0.2)
        walls.append(box("Wall" + name, 7, (c[0], -(1 + ground) / 2, c[1]), (size[0], ground - 1, size[1]),
                         "RoadWall", collider="solid"))
        c, size = seg_box(s, 0.1, 0.2)
        edges.append(box("Edge" + name, 8, (c[0], 0.5, c[1]), (size[0], 2, size[1]), collider="trigger"))
        # Fences keep the character on the floor; a gap leaves a stretch of the edge open.
        # Each fence runs 0.2 past the ends of its edge so that the corners are closed.
        pieces = [(s["a"] - 0.2, s["b"] + 0.2)]
        for ga, gb in sorted(gaps.get(id(s), [])):
            rest = []
            for pa, pb in pieces:
                if gb <= pa or ga >= pb:
                    rest.append((pa, pb))
                    continue
                if ga > pa:
                    rest.append((pa, ga))
                if gb < pb:
                    rest.append((gb, pb))
            pieces = rest
        for k, (pa, pb) in enumerate(pieces):
            mid = (pa + pb) / 2
            x, z = seg_point(s, mid, 0.1)
            size = (0.2, pb - pa) if s["n"][0] else (pb - pa, 0.2)
            fences.append(box(f"Fence{name}_{k}", 9, (x, 0.5, z), (size[0], 2, size[1]), collider="solid"))
        if id(s) in road_sides:
            c, size = seg_box(s, 0.6, 1.6)
            finish.append(box("Finish" + name, 14, (c[0], -1.1, c[1]), (size[0], 1, size[1]), collider="trigger"))
    children += [{"name": "Trim", "children": trims}, {"name": "Walls", "children": walls},
                 {"name": "Edges", "children": edges}, {"name": "Fences", "children": fences}]

    obstacles = []
    for k, (x, z, sx, sz, h) in enumerate(d.get("obstacles", [])):
        obstacles.append(box(f"Obstacle{k}", 7, (x, h / 2, z), (sx, h, sz), "BotDetail", collider="solid"))
    if obstacles:
        children.append({"name": "Obstacles", "children": obstacles})

    children.append(box("ResetZone", 15, (0, -40, 0), (300, 4, 300), collider="trigger"))
    children.append({"name": "ItemPlane", "position": [0, 1.5, 0]})
    children.append({"name": "ItemSpawnPoints",
                     "children": [{"name": f"Point{k}", "position": [x, 0, z]} for k, (x, z) in enumerate(d["items_at"])]})
    children.append({"name": "Items"})
    children.append({"name": "ItemSpawner", "components": [{
        "type": "ItemSpawner",
        "_itemsToSpawn": ["template:ItemCrate", "template:ItemBarrel", "template:ItemHeavyBlock", "template:ItemVase",
                          "template:ItemCrateStack", "template:ItemBarrelExplosive"],
        "_plane": "@/ItemPlane", "_itemParent": "@/Items", "_spawnPointsParent": "@/ItemSpawnPoints",
        "_delayBeforeSpawn": 1}]})

    percent, ranges = d["batteries"]
    children.append({"name": "LevelBatteries", "components": [
        {"type": "LevelManager", "_batteriesFillPercent": percent},
        {"type": "BatterySpawner", "_battery": "template:Battery", "_heightPoint": "@/LevelBatteries/HeightPoint",
         "_batteryParent": "@/LevelBatteries/Batteries", "_delayBeforeSpawn": 1,
         "_spawnPointsParent": "@/LevelBatteries/SpawnPoints", "_copyCount": 5, "_copyCountInTutorial": 3,
         "_ranges": [{"_range": [lo, hi], "_weight": w, "_maxRepeats": m} for lo, hi, w, m in ranges]}],
        "children": [{"name": "HeightPoint", "position": [0, 6, 0]}, {"name": "Batteries"},
                     {"name": "SpawnPoints", "children": [{"name": f"Point{k}", "position": [x, 0, z]}
                                                          for k, (x, z) in enumerate(d["batteries_at"])]}]})

    roads = []
    length = ground - 1
    cy = -(1 + ground) / 2
    for road in d["roads"]:
        s = outline.find(road["side"], road["at"])
        x, z = seg_point(s, road["at"], -0.075)
        roads.append({
            "name": f"Road{road['id']}", "tag": "Road", "layer": 0, "position": r3((x, cy, z)),
            "rotation": [90, YAW[s["n"]], 0], "scale": [1.4, 0.05, length],
            "components": [
                {"type": "MeshRenderer", "mesh": "mesh:Box", "material": "material:RoadLane"},
                dict({"type": "Road", "_roadId": road["id"], "_highlightedMat": "material:RoadLaneBusy",
                      "_spawnPoint": f"@/Roads/Road{road['id']}/SpawnPoint",
                      "_climbOverPoint": f"@/Roads/Road{road['id']}/ClimbOverPoint",
                      "_wallMeshRenderer": f"@/Walls/Wall{seg_name(s)}:MeshRenderer"}, **FOG)],
            # Children sit in the road's scaled frame: local z runs down the wall, local y out of it.
            "children": [{"name": "SpawnPoint", "position": r3((0, 0, (cy + depth) / length))},
                         {"name": "ClimbOverPoint", "position": r3((0, -1.12 / 0.05, cy / length))}]})
    children.append({"name": "Roads", "children": roads})
    children.append({"name": "ClimbingFinish", "children": finish})
    children.append({"name": "EnemySpawner",
                     "components": [{"type": "EnemySpawner", "_enemies": ["template:Bot", "template:BotHeavy"]}]})

    bx, bz = d["bear"]
    jx, jz = d["bear_jump"]
    yaw = round(math.degrees(math.atan2(-bx, -bz)), 1)
    children.append({"name": "JumpBearPoint", "tag": "JumpBearPoint", "position": [jx, 0, jz], "children": [
        {"name": "Mark", "position": [0, 0.01, 0], "scale": [1.4, 0.01, 1.4],
         "components": [{"type": "MeshRenderer", "mesh": "mesh:Cylinder", "material": "material:BearMark",
                         "castShadows": False}]}]})
    children.append({"name": "Bear", "template": "Bear", "position": [bx, 0, bz], "rotation": [0, yaw, 0]})

    check_level(number, d, outline)
    return {"name": f"Level{number}", "children": children}


def check_level(number, d, outline):
    problems = []
    if not outline.inside(0, 0, 0.6):
        problems.append("the character's start (0, 0) is not on the floor")
    for what, points, margin in (("item point", d["items_at"], 1.0), ("battery point", d["batteries_at"], 0.8)):
        for x, z in points:
            if not outline.inside(x, z, margin):
                problems.append(f"{what} ({x}, {z}) is not {margin} m inside the floor")
            for ox, oz, sx, sz, _ in d.get("obstacles", []):
                if abs(x - ox) < sx / 2 + 0.8 and abs(z - oz) < sz / 2 + 0.8:
                    problems.append(f"{what} ({x}, {z}) is on an obstacle")
            if math.dist((x, z), d["bear"]) < 1.8:
                problems.append(f"{what} ({x}, {z}) is on the bear")
    if not outline.inside(*d["bear"], 1.0):
        problems.append("the bear is not on the floor")
    ids = {r["id"] for r in d["roads"]}
    for road in d["roads"]:
        s = outline.find(road["side"], road["at"])
        if not (s["a"] + 1 <= road["at"] <= s["b"] - 1):
            problems.append(f"road {road['id']} is within 1 m of its edge's end")
        lx, lz = seg_point(s, road["at"], -1.12)
        if not outline.inside(lx, lz, 0.5):
            problems.append(f"road {road['id']} lands off the floor")
    used = {road for _, bots in d["waves"] for _, road, _ in bots}
    if used - ids:
        problems.append(f"waves name roads {sorted(used - ids)} that the level lacks")
    if ids - used:
        problems.append(f"roads {sorted(ids - used)} never get a bot")
    if problems:
        raise SystemExit(f"Level{number}: " + "; ".join(problems))


def table_rows(number, d):
    waves = [" ".join(str(v) for v in [number, delay] + [f for bot in bots for f in bot]) for delay, bots in d["waves"]]
    items = [" ".join(str(v) for v in [number] + [f for item in row for f in item]) for row in d["items"]]
    return waves, items


def read_table(path):
    return path.read_bytes().decode().split("\r") if path.exists() else []


# --- The levels -------------------------------------------------------------------------------------
# rects: (x0, x1, z0, z1) in metres, x east, z north; the camera looks north.
# roads: side of the platform, place along that edge, id used by the wave table.
# waves: (delay, [(kind, road, pause), ...]); items: rows of (kind, pause).
# batteries: (percent per battery, [(low, high, weight, max repeats), ...]).

def waves(roads, count, bots, pause, delay, heavies, seed):
    """`count` waves of `bots` bots, `pause` seconds apart, each `delay` seconds after the last one
    is beaten; `heavies` bots of each wave are heavy, spread through it; the first wave is lighter.
    The bots take the roads in shuffled rounds, so every road of the level gets climbers."""
    import random
    order = random.Random(seed)
    rows, queue = [], []
    for wave in range(count):
        # The first wave is lighter: two bots fewer and one heavy fewer.
        size = max(2, bots - 2) if wave == 0 else bots
        heavy_count = max(0, heavies - 1) if wave == 0 else heavies
        heavy = {round((k + 1) * size / (heavy_count + 1)) - 1 for k in range(heavy_count)}
        row = []
        for k in range(size):
            if not queue:
                queue = list(roads)
                order.shuffle(queue)
            row.append((HEAVY if k in heavy else BOT, queue.pop(), pause if k < size - 1 else 0))
        rows.append((delay, row))
    return rows


def items(mix, count, pause, per_row=4):
    """`count` items taken round the `mix` of kinds, `pause` seconds after each, `per_row` a row."""
    flat = [(mix[k % len(mix)], pause) for k in range(count)]
    return [flat[k:k + per_row] for k in range(0, len(flat), per_row)]


C, B, K, V, S, X = ITEM_CRATE, ITEM_BARREL, ITEM_BLOCK, ITEM_VASE, ITEM_STACK, ITEM_EXPLOSIVE

LEVELS = {
    2: dict(  # a plain square, bots from the front and the back
        rects=[(-6, 6, -6, 6)], wall=12,
        roads=[dict(side="S", at=-2, id=1), dict(side="N", at=2, id=2)],
        items_at=[(-2.5, 2.0), (0, 3.8), (3.5, 3.5), (3.8, 0), (3.5, -3.5), (0, -3.8), (-3.5, -3.5), (-3.8, 0)],
        batteries_at=[(-2.2, 1.4), (2.2, 1.4), (0, 2.4), (-2.6, -0.9), (2.6, -0.9), (-1.3, -2.4), (1.3, -2.4)],
        bear=(-4.4, 4.4), bear_jump=(-1.2, 1.2),
    ),
    3: dict(  # wide and shallow: both front corners and the two flanks, a gap in the back fence
        rects=[(-8, 8, -5, 5)], wall=13,
        roads=[dict(side="S", at=-3, id=1), dict(side="S", at=3, id=2), dict(side="E", at=0, id=3),
               dict(side="W", at=0, id=4)],
        fence_gaps=[("N", -8, -6.5)],
        items_at=[(-5, 2.5), (-2.2, 1.5), (2.2, 1.5), (5, 2.5), (-5.5, -2.5), (-2, -3), (2, -3), (5.5, -2.5)],
        batteries_at=[(-4, 0), (4, 0), (-2.5, -1), (2.5, -1), (-3.5, -2.8), (3.5, -2.8), (0, -2.8)],
        bear=(0, 3.4), bear_jump=(0, -1.2),
    ),
    4: dict(  # an L: the arm reaches north, climbed at its end and its side; the bear waits at the far end
        rects=[(-7, 7, -6, 1), (-7, 1, 1, 8)], wall=14,
        roads=[dict(side="S", at=3, id=1), dict(side="E", at=-3, id=2), dict(side="N", at=-3, id=3),
               dict(side="W", at=4, id=4)],
        items_at=[(-4, -4), (0, -4), (2.5, -4), (4.5, -1), (-4, -1), (-4.5, 3.5), (-2, 5), (-1.5, 2.5)],
        batteries_at=[(-2, -2), (2, -2), (-4, 2), (-2, 3.5), (2.5, -2.5), (-4.5, -3.5), (0, -4.5), (-4.5, 6.5)],
        bear=(5.2, -4.2), bear_jump=(-2, -1),
    ),
    5: dict(  # two halves joined by a narrow bridge; the character starts on the bridge
        rects=[(-11, -3, -4, 4), (-3, 3, -2, 2), (3, 11, -4, 4)], wall=14,
        roads=[dict(side="W", at=0, id=1), dict(side="E", at=0, id=2), dict(side="S", at=-7, id=3),
               dict(side="N", at=7, id=4)],
        fence_gaps=[("W", 2.5, 4)],
        items_at=[(-9, -1.5), (-6, 1.5), (-6, -1.5), (-8, 0.5), (5, 1.5), (5, -1.5), (8.5, 1.5), (8.5, -1.5), (7, 0)],
        batteries_at=[(-7, 0), (-5, -1), (-5, 1.5), (5, 0), (7, -1.5), (9, 1), (6.5, 1.5)],
        bear=(-9.3, 2.4), bear_jump=(-6, -0.5),
    ),
    6: dict(  # a square with a hole, open on its far side
        rects=[(-7, 7, -7, 2), (-7, 2, 2, 7), (5, 7, 2, 7), (2, 5, 5, 7)], wall=15,
        roads=[dict(side="S", at=-2, id=1), dict(side="E", at=-3, id=2), dict(side="W", at=2, id=3),
               dict(side="N", at=-3, id=4)],
        fence_gaps=[("S", 2.5, 4, 5)],
        items_at=[(-4, -4), (0, -5), (4, -4), (5, -1), (-5, 0), (-2, 4), (0.5, 5.5), (-1, 1)],
        batteries_at=[(-3, -2), (3, -2), (0, -3), (-3, 2), (1, 1), (4, 0), (-1, 4)],
        bear=(-5, 5), bear_jump=(0, -2),
    ),
    7: dict(  # pillars and a low wall on the floor, tall walls, a gap in the back fence
        rects=[(-7, 7, -6, 6)], wall=16,
        roads=[dict(side="S", at=-4, id=1), dict(side="S", at=4, id=2), dict(side="E", at=0, id=3),
               dict(side="W", at=0, id=4)],
        fence_gaps=[("N", 5, 6.5)],
        obstacles=[(-1.6, 3, 1.4, 1.4, 1.2), (1.6, 3, 1.4, 1.4, 1.2), (0, -3.6, 1.6, 0.8, 1.0)],
        items_at=[(-5, 4), (5, 4), (-5, -1.5), (5, -1.5), (-2, -1.5), (2, -1.5), (-4, 2), (4, 2)],
        batteries_at=[(-4.5, -3.5), (4.5, -3.5), (-1.5, 0.5), (1.5, 0.5), (-5.5, 1.5), (5.5, 1.5), (2.5, -4.5)],
        bear=(0, 4.5), bear_jump=(0, 0.5),
    ),
    8: dict(  # long and narrow: both flanks twice and the far end
        rects=[(-4, 4, -9, 9)], wall=15,
        roads=[dict(side="E", at=-4, id=1), dict(side="E", at=4, id=2), dict(side="W", at=-4, id=3),
               dict(side="W", at=4, id=4), dict(side="N", at=0, id=5)],
        fence_gaps=[("E", -8.5, -7)],
        items_at=[(-2, 6), (2, 6), (-2, 2), (2, 2), (-2, -2), (2, -2), (0, 4), (0, -5)],
        batteries_at=[(-1.5, 7), (1.5, 7), (0, 5.5), (-2, 0), (2, 0), (0, -3), (-2, -5)],
        bear=(0, -7.5), bear_jump=(0, -4),
    ),
    9: dict(  # a cross: four arms, each end climbed, an open stretch beside the south arm
        rects=[(-9, 9, -4, 4), (-4, 4, -9, -4), (-4, 4, 4, 9)], wall=17,
        roads=[dict(side="W", at=0, id=1), dict(side="E", at=0, id=2), dict(side="S", at=0, id=3),
               dict(side="N", at=0, id=4), dict(side="S", at=-6.5, id=5)],
        fence_gaps=[("W", -8.5, -7)],
        items_at=[(-7, 1.5), (-7, -1.5), (-4, 0), (1.5, -7), (-1.5, 7), (1.5, -4.5), (-1.5, 4.5), (5, -1.5)],
        batteries_at=[(-5, 1), (-5, -1.5), (1.5, -6), (-1.5, 6), (1.5, 1.5), (-1.5, -1.5), (4.5, 0.5)],
        bear=(7, 2), bear_jump=(2, 0),
    ),
    10: dict(  # the last one: a fenced hole, pillars, the tallest walls and six roads on four sides
        rects=[(-7, 7, -7, 2), (-7, -5, 2, 7), (-5, -2, 5, 7), (-2, 7, 2, 7)], wall=18,
        roads=[dict(side="S", at=-3.5, id=1), dict(side="S", at=3.5, id=2), dict(side="E", at=-3.5, id=3),
               dict(side="E", at=3.5, id=4), dict(side="W", at=-3, id=5), dict(side="N", at=3, id=6)],
        fence_gaps=[("N", -6.5, -5.5)],
        obstacles=[(-1.2, -5.5, 1.2, 1.2, 1.2), (5, 0.6, 1.2, 1.2, 1.2)],
        items_at=[(-5, -5), (1.5, -5), (5, -5), (5.5, -2), (-5.3, -0.5), (0, 4.5), (-1, -2.5), (2.5, 3.5)],
        batteries_at=[(-2.5, -0.5), (2.5, -0.5), (0, 2.5), (-4, -5.5), (4, -5.5), (5.5, 2.5), (-0.5, 5.5)],
        bear=(5, 5), bear_jump=(1.5, 1),
    ),
}


# How each level plays: waves (count, bots a wave, seconds between bots, wave delay, heavies a
# wave), items (the mix of kinds, items per bot, the pause after each) and batteries (percent of a
# full charge each, weighted pause ranges (low, high, weight, max repeats)).
BALANCE = {
    2: dict(waves=(4, 4, 5, 5, 0), mix=[C, C, B, C, V], per_bot=1.5, item_pause=3, batteries=(20, [(13, 16, 1, 3)])),
    3: dict(waves=(4, 4, 5, 5, 1), mix=[C, B, C, S], per_bot=1.5, item_pause=3, batteries=(20, [(13, 16, 1, 3)])),
    4: dict(waves=(3, 5, 6, 5, 0), mix=[C, K, C, B, S], per_bot=1.5, item_pause=3, batteries=(20, [(16, 20, 1, 3)])),
    5: dict(waves=(3, 5, 6, 5, 1), mix=[C, X, C, B, S, K], per_bot=1.5, item_pause=3, batteries=(20, [(14, 17, 1, 3)])),
    6: dict(waves=(3, 6, 5, 5, 1), mix=[C, B, S, K, X], per_bot=1.5, item_pause=3, batteries=(20, [(15, 18, 1, 3)])),
    7: dict(waves=(5, 4, 5, 5, 0), mix=[C, K, B, S, X], per_bot=1.5, item_pause=3, batteries=(15, [(14, 17, 1, 3)])),
    8: dict(waves=(5, 5, 5, 5, 1), mix=[C, B, S, K, X], per_bot=1.5, item_pause=3, batteries=(15, [(16, 19, 1, 3)])),
    9: dict(waves=(5, 4, 6, 5, 0), mix=[C, K, X, B, S], per_bot=1.6, item_pause=3, batteries=(15, [(17, 20, 1, 3)])),
    10: dict(waves=(4, 5, 7, 6, 0), mix=[C, K, X, B, S], per_bot=2.0, item_pause=2, batteries=(15, [(17, 20, 1, 3)])),
}
for _number, _b in BALANCE.items():
    _level = LEVELS[_number]
    _level["waves"] = waves([r["id"] for r in _level["roads"]], *_b["waves"], _number)
    _bots = sum(len(bots) for _, bots in _level["waves"])
    _level["items"] = items(_b["mix"], math.ceil(_bots * _b["per_bot"]), _b["item_pause"])
    _level["batteries"] = _b["batteries"]

def main():
    check = "--check" in sys.argv[1:]
    outputs = {}
    wave_rows, item_rows = {}, {}
    for number, d in sorted(LEVELS.items()):
        level = build_level(number, d)
        outputs[ASSETS / "templates" / f"Level{number}.json"] = (json.dumps(level, indent=1) + "\n").encode()
        wave_rows[number], item_rows[number] = table_rows(number, d)

    for table, rows in (("Levels.txt", wave_rows), ("ItemsToSpawn.txt", item_rows)):
        path = ASSETS / "tables" / table
        kept = [row for row in read_table(path) if row and row.split(" ")[0] not in {str(n) for n in LEVELS}]
        for number in sorted(rows):
            kept += rows[number]
        outputs[path] = "\r".join(kept).encode()

    # The level list is rewritten in place so the rest of the scene file keeps its own layout.
    scene_path = ASSETS / "scenes" / "Game.json"
    text = scene_path.read_text()
    start = text.index('"_levels": [')
    end = text.index("]", start) + 1
    indent = text[text.rindex("\n", 0, start) + 1:start]
    names = ["Level1"] + [f"Level{n}" for n in sorted(LEVELS)]
    listed = ",\n".join(f'{indent} "template:{n}"' for n in names)
    text = text[:start] + '"_levels": [\n' + listed + "\n" + indent + "]" + text[end:]
    outputs[scene_path] = text.encode()

    stale = [p for p, data in outputs.items() if not p.exists() or p.read_bytes() != data]
    if check:
        for p in stale:
            print(f"{p.relative_to(ROOT)} differs from what scripts/make_levels.py writes")
        return 1 if stale else 0
    for p in stale:
        p.write_bytes(outputs[p])
        print(f"wrote {p.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
