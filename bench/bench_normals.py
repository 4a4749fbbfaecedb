"""The vertex normal rule of tavik.utils.facetangles, vectorised with numpy over face corners,
as the reference of bench_normals, kept running between rounds.

Usage: bench_normals.py FOLDER. FOLDER holds vertices.f8 (N x 3) and faces.i8 (F x 3) as raw
native arrays. Requests on standard input, one answer line each: "cold" computes the face
normals (np.cross) and the vertex normals from the vertexes and faces and prints the seconds;
"save" writes the last normals to FOLDER/normals.f8 (N x 3) and prints 0.
"""
import sys
import time

import numpy as np


def angle_between(a, b):
    return np.arctan2(np.linalg.norm(np.cross(a, b), axis=1), np.einsum("ij,ij->i", a, b))


def vertex_normals(vertices, faces, face_normals):
    n = len(vertices)
    p0, p1, p2 = (vertices[faces[:, c]] for c in range(3))
    angles = np.stack(
        [angle_between(p1 - p0, p2 - p0), angle_between(p0 - p1, p2 - p1),
         angle_between(p0 - p2, p1 - p2)], axis=1)
    units = face_normals / np.linalg.norm(face_normals, axis=1)[:, None]
    corners = faces.ravel()
    weights = angles.ravel()
    weighted = (angles[:, :, None] * units[:, None, :]).reshape(-1, 3)
    wsum = np.stack([np.bincount(corners, weighted[:, c], n) for c in range(3)], axis=1)
    wsum /= np.bincount(corners, weights, n)[:, None]
    with np.errstate(invalid="ignore"):
        out = wsum / np.linalg.norm(wsum, axis=1)[:, None]
    out[np.bincount(corners, minlength=n) == 0] = 0.0
    return out


def cold(vertices, faces):
    p0 = vertices[faces[:, 0]]
    fn = np.cross(vertices[faces[:, 1]] - p0, vertices[faces[:, 2]] - p0)
    return vertex_normals(vertices, faces, fn)


def main():
    folder = sys.argv[1]
    vertices = np.fromfile(folder + "/vertices.f8", dtype=np.float64).reshape(-1, 3)
    faces = np.fromfile(folder + "/faces.i8", dtype=np.int64).reshape(-1, 3)
    out = None
    for line in sys.stdin:
        if line.split()[0] == "save":
            out.tofile(folder + "/normals.f8")
            print(0, flush=True)
            continue
        t = time.perf_counter()
        out = cold(vertices, faces)
        print(time.perf_counter() - t, flush=True)


if __name__ == "__main__":
    main()
