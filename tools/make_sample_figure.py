#!/usr/bin/env python3
"""Writes the bundled sample: samples/figure.obj, samples/figure.mtl and the face image samples/face.ppm.

A standing figure in a relaxed pose, built from capsules and ellipsoids the way a character exporter
writes a figure: every vertex, texture vertex and normal first, then one group per body part with its
material. Axes as Poser's: y up, the figure faces +z, feet on y = 0, about 1.75 units tall.
The same script always writes the same bytes. Run from anywhere: python3 tools/make_sample_figure.py
"""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(os.path.dirname(HERE), "samples")


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(a):
    length = math.sqrt(dot(a, a))
    return mul(a, 1 / length)


def frame(axis):
    """Two unit vectors at right angles to axis and to each other."""
    helper = (0, 0, 1) if abs(axis[2]) < 0.9 else (1, 0, 0)
    first = unit(cross(axis, helper))
    return first, cross(axis, first)


class Mesh:
    def __init__(self):
        self.vertices = []
        self.texcoords = []
        self.normals = []
        self.groups = []  # (name, material, faces); a face is a list of (v, vt, vn), 1-based

    def grid(self, group, material, rings):
        """A closed surface from rings of (position, normal, (u, v)) running pole to pole; the
        first and last ring are single points."""
        index = []
        for ring in rings:
            row = []
            for position, normal, uv in ring:
                self.vertices.append(position)
                self.normals.append(unit(normal))
                self.texcoords.append(uv)
                number = len(self.vertices)
                row.append(number)
            index.append(row)
        faces = []
        for r in range(len(index) - 1):
            upper, lower = index[r], index[r + 1]
            if len(upper) == 1:
                for i in range(len(lower) - 1):
                    faces.append([upper[0], lower[i], lower[i + 1]])
            elif len(lower) == 1:
                for i in range(len(upper) - 1):
                    faces.append([upper[i], lower[0], upper[i + 1]])
            else:
                for i in range(len(upper) - 1):
                    faces.append([upper[i], lower[i], lower[i + 1], upper[i + 1]])
        self.groups.append((group, material, [[(n, n, n) for n in face] for face in faces]))


def capsule(mesh, group, material, start, end, radius, end_radius=None, segments=16, rings=6):
    """A rounded limb from start to end: a tapered tube with a half sphere on each end."""
    end_radius = radius if end_radius is None else end_radius
    axis = unit(sub(end, start))
    length = math.sqrt(dot(sub(end, start), sub(end, start)))
    side, front = frame(axis)
    rows = []
    total = 2 * rings + 1
    for r in range(total + 1):
        # The lower cap (-90..0 degrees) sits on start, the upper one (0..90) on end.
        if r <= rings:
            latitude = -math.pi / 2 + math.pi / 2 * r / rings
            centre, size = start, radius
        else:
            latitude = math.pi / 2 * (r - rings - 1) / rings
            centre, size = end, end_radius
        along = math.sin(latitude)
        across = math.cos(latitude)
        v = r / total
        if abs(across) < 1e-9:
            point = add(centre, mul(axis, size * along))
            rows.append([(point, mul(axis, along), (0.5, v))])
            continue
        row = []
        for s in range(segments + 1):
            angle = 2 * math.pi * s / segments
            radial = add(mul(side, math.cos(angle)), mul(front, math.sin(angle)))
            point = add(centre, add(mul(radial, size * across), mul(axis, size * along)))
            row.append((point, add(mul(radial, across), mul(axis, along)), (s / segments, v)))
        rows.append(row)
    mesh.grid(group, material, rows)


def ellipsoid(mesh, group, material, centre, radii, segments=24, rings=16, tilt=0.0, top_only=False):
    """An ellipsoid with its axes along x, y and z, turned by tilt degrees about x; u runs once round
    from the back (u = 0) through the front (+z, u = 0.5), v from the bottom to the top."""
    rows = []
    first = rings // 2 if top_only else 0
    c, s_ = math.cos(math.radians(tilt)), math.sin(math.radians(tilt))

    def turn(p):
        return (p[0], p[1] * c - p[2] * s_, p[1] * s_ + p[2] * c)

    for r in range(first, rings + 1):
        latitude = -math.pi / 2 + math.pi * r / rings
        v = r / rings
        if r in (0, rings):
            up = 1 if r == rings else -1
            rows.append([(add(centre, turn((0, radii[1] * up, 0))), turn((0, up, 0)), (0.5, v))])
            continue
        row = []
        for k in range(segments + 1):
            angle = 2 * math.pi * k / segments
            x = -math.sin(angle) * math.cos(latitude)
            y = math.sin(latitude)
            z = -math.cos(angle) * math.cos(latitude)
            point = (x * radii[0], y * radii[1], z * radii[2])
            normal = (x / radii[0], y / radii[1], z / radii[2])
            row.append((add(centre, turn(point)), turn(normal), (k / segments, v)))
        rows.append(row)
    if top_only:
        # Close the cap's rim by a point inside the head, so the hair is one closed piece.
        inner = add(centre, turn((0, radii[1] * 0.05, 0)))
        rows.insert(0, [(inner, turn((0, -1, 0)), (0.5, 0.5))])
    mesh.grid(group, material, rows)


def figure():
    mesh = Mesh()
    # Joints of the pose: weight on the left leg, right knee a little bent, left hand on the hip,
    # right arm raised in a wave.
    hip_l, hip_r = (0.1, 0.93, 0.0), (-0.1, 0.93, 0.0)
    knee_l, knee_r = (0.11, 0.5, 0.02), (-0.15, 0.52, 0.08)
    ankle_l, ankle_r = (0.12, 0.08, 0.0), (-0.17, 0.09, 0.0)
    shoulder_l, shoulder_r = (0.19, 1.41, 0.0), (-0.19, 1.41, 0.0)
    elbow_l, elbow_r = (0.34, 1.15, -0.06), (-0.4, 1.6, 0.02)
    wrist_l, wrist_r = (0.2, 0.98, 0.05), (-0.42, 1.86, 0.06)

    ellipsoid(mesh, "head", "Face", (0.0, 1.62, 0.0), (0.095, 0.12, 0.11))
    ellipsoid(mesh, "hair", "Hair", (0.0, 1.635, -0.008), (0.102, 0.122, 0.118), top_only=True, tilt=-30)
    capsule(mesh, "neck", "Skin", (0.0, 1.44, 0.0), (0.0, 1.52, 0.0), 0.045)
    ellipsoid(mesh, "chest", "Shirt", (0.0, 1.29, 0.0), (0.175, 0.19, 0.11))
    capsule(mesh, "collar", "Shirt", shoulder_r, shoulder_l, 0.065)
    ellipsoid(mesh, "abdomen", "Shirt", (0.0, 1.08, 0.0), (0.14, 0.15, 0.095))
    ellipsoid(mesh, "hip", "Trousers", (0.0, 0.94, 0.0), (0.165, 0.12, 0.105))
    for side, shoulder, elbow, wrist in (("l", shoulder_l, elbow_l, wrist_l), ("r", shoulder_r, elbow_r, wrist_r)):
        capsule(mesh, side + "Shldr", "Shirt", shoulder, elbow, 0.055, 0.045)
        capsule(mesh, side + "ForeArm", "Skin", elbow, wrist, 0.04, 0.032)
        direction = unit(sub(wrist, elbow))
        capsule(mesh, side + "Hand", "Skin", add(wrist, mul(direction, 0.03)), add(wrist, mul(direction, 0.1)),
                0.03, 0.026, segments=12, rings=4)
    for side, hip, knee, ankle in (("l", hip_l, knee_l, ankle_l), ("r", hip_r, knee_r, ankle_r)):
        capsule(mesh, side + "Thigh", "Trousers", hip, knee, 0.085, 0.06)
        capsule(mesh, side + "Shin", "Trousers", knee, ankle, 0.06, 0.045)
        capsule(mesh, side + "Foot", "Shoes", (ankle[0], 0.04, ankle[2] - 0.03), (ankle[0], 0.04, ankle[2] + 0.13),
                0.04, 0.035, segments=12, rings=4)
    return mesh


def number(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def write_obj(mesh, path):
    lines = ["# Kestrin sample figure: a standing figure made by tools/make_sample_figure.py",
             "mtllib figure.mtl"]
    lines += ["v %s %s %s" % tuple(number(c) for c in p) for p in mesh.vertices]
    lines += ["vt %s %s" % tuple(number(c) for c in uv) for uv in mesh.texcoords]
    lines += ["vn %s %s %s" % tuple(number(c) for c in n) for n in mesh.normals]
    for name, material, faces in mesh.groups:
        lines.append("g " + name)
        lines.append("usemtl " + material)
        for face in faces:
            lines.append("f " + " ".join("%d/%d/%d" % corner for corner in face))
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")


MTL = """newmtl Skin
Ns 12
Ka 0.03 0.02 0.02
Kd 0.86 0.64 0.52
Ks 0.25 0.22 0.2
newmtl Hair
Ns 40
Ka 0 0 0
Kd 0.25 0.14 0.07
Ks 0.4 0.35 0.3
newmtl Shirt
Ns 8
Ka 0 0 0
Kd 0.75 0.2 0.15
Ks 0.1 0.1 0.1
newmtl Trousers
Ns 6
Ka 0 0 0
Kd 0.15 0.22 0.45
Ks 0.08 0.08 0.1
newmtl Shoes
Ns 60
Ka 0 0 0
Kd 0.12 0.08 0.06
Ks 0.6 0.6 0.6
newmtl Face
Ns 12
Ka 0.03 0.02 0.02
Kd 1 1 1
Ks 0.25 0.22 0.2
map_Kd face.ppm
"""


def write_face(path, width=128, height=64):
    """The head's image: skin, two eyes, brows, a nose shadow and a mouth on the front half
    (u = 0.5 is the middle of the face, v = 0 the chin's bottom)."""
    skin = (222, 170, 140)
    pixels = bytearray()
    for row in range(height):
        v = 1 - (row + 0.5) / height  # the image's top row is v = 1
        for column in range(width):
            u = (column + 0.5) / width
            colour = skin

            def near(cu, cv, ru, rv):
                return ((u - cu) / ru) ** 2 + ((v - cv) / rv) ** 2 <= 1

            for eye in (0.455, 0.545):
                if near(eye, 0.56, 0.03, 0.045):
                    colour = (245, 245, 240)
                if near(eye, 0.56, 0.013, 0.03):
                    colour = (60, 90, 140)
                if near(eye, 0.56, 0.006, 0.014):
                    colour = (15, 15, 20)
                if near(eye, 0.655, 0.032, 0.014):
                    colour = (90, 55, 35)
            if near(0.5, 0.45, 0.012, 0.06):
                colour = (200, 145, 118)
            if near(0.5, 0.33, 0.045, 0.022):
                colour = (175, 70, 70)
            if near(0.5, 0.41, 0.1, 0.12) and colour == skin:
                colour = (226, 160, 138)
            pixels += bytes(colour)
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        out.write(bytes(pixels))


def main():
    mesh = figure()
    write_obj(mesh, os.path.join(SAMPLES, "figure.obj"))
    with open(os.path.join(SAMPLES, "figure.mtl"), "w", newline="\n") as out:
        out.write(MTL)
    write_face(os.path.join(SAMPLES, "face.ppm"))
    faces = sum(len(group[2]) for group in mesh.groups)
    print("figure.obj: %d vertices, %d faces, %d groups" % (len(mesh.vertices), faces, len(mesh.groups)))


if __name__ == "__main__":
    main()
