#!/usr/bin/env python3
"""Makes resources/map/world.bin, the base map of the map window, from Natural Earth's land and
country borders at 1:50m as the npm package world-atlas redistributes them (TopoJSON).

Usage: scripts/make-world-map.py [PACKAGE_FOLDER]
Without a folder the package is fetched with `npm pack world-atlas@2.0.2` into a temporary folder.

The output, little-endian: "NVWM", uint32 version 1, then two sections, land rings and border
lines, each a uint32 count of lines followed by every line as a uint32 point count and the points
as pairs of int16 (longitude * 32767 / 180, latitude * 32767 / 90), about 600 m apart at most.
"""
import json
import os
import struct
import subprocess
import sys
import tarfile
import tempfile

VERSION = "2.0.2"


def package_folder(argv):
    if len(argv) > 1:
        return argv[1]
    temp = tempfile.mkdtemp()
    subprocess.run(["npm", "pack", "world-atlas@" + VERSION], cwd=temp, check=True,
                   stdout=subprocess.DEVNULL)
    with tarfile.open(os.path.join(temp, "world-atlas-%s.tgz" % VERSION)) as tar:
        tar.extractall(temp, filter="data")
    return os.path.join(temp, "package")


def decode_arcs(topology):
    scale, translate = topology["transform"]["scale"], topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * scale[0] + translate[0], y * scale[1] + translate[1]))
        arcs.append(points)
    return arcs


def ring(arcs, indices):
    points = []
    for i in indices:
        arc = arcs[i] if i >= 0 else arcs[~i][::-1]
        points.extend(arc if not points else arc[1:])
    return points


def polygons(geometry):
    if geometry["type"] == "Polygon":
        return [geometry["arcs"]]
    if geometry["type"] == "MultiPolygon":
        return geometry["arcs"]
    return []


def encode(lines):
    out = [struct.pack("<I", len(lines))]
    for line in lines:
        out.append(struct.pack("<I", len(line)))
        for lon, lat in line:
            out.append(struct.pack("<hh", round(max(-180, min(180, lon)) * 32767 / 180),
                                   round(max(-90, min(90, lat)) * 32767 / 90)))
    return b"".join(out)


def main(argv):
    folder = package_folder(argv)
    with open(os.path.join(folder, "countries-50m.json"), encoding="utf-8") as f:
        topology = json.load(f)
    arcs = decode_arcs(topology)
    land = [ring(arcs, r) for geometry in topology["objects"]["land"]["geometries"]
            for polygon in polygons(geometry) for r in polygon]
    # A border is an arc that two countries share; the coasts are drawn by the land rings.
    users = {}
    for n, geometry in enumerate(topology["objects"]["countries"]["geometries"]):
        for polygon in polygons(geometry):
            for r in polygon:
                for i in r:
                    users.setdefault(i if i >= 0 else ~i, set()).add(n)
    borders = [arcs[i] for i, countries in sorted(users.items()) if len(countries) > 1]
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "map")
    with open(os.path.join(target, "world.bin"), "wb") as f:
        f.write(b"NVWM" + struct.pack("<I", 1) + encode(land) + encode(borders))
    with open(os.path.join(folder, "LICENSE"), encoding="utf-8") as f:
        notice = f.read()
    with open(os.path.join(target, "NOTICE"), "w", encoding="utf-8") as f:
        f.write("world.bin: land and country borders of Natural Earth (public domain,\n"
                "naturalearthdata.com), 1:50m, version 4.1.0, converted by\n"
                "scripts/make-world-map.py from the npm package world-atlas %s, whose\n"
                "notice follows.\n\n%s" % (VERSION, notice))
    print("%d land rings, %d border lines" % (len(land), len(borders)))


if __name__ == "__main__":
    main(sys.argv)
