"""The vertex normal rule of tavik.utils.facetangles, vectorised with numpy over face corners.

Usage: bench_normals.py FOLDER ROUNDS. FOLDER holds vertices.f8 (N x 3), faces.i8 (F x 3) and
face_normals.f8 (F x 3) as raw native arrays. Writes normals.f8 (N x 3) there and prints two
best-of-ROUNDS times in seconds: given the face normals ("warm") and computing them too ("cold").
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


def best(rounds, fn):
    times = []
    for _ in range(rounds):
        t = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - t)
    return min(times), result


def main():
    folder, rounds = sys.argv[1], int(sys.argv[2])
    vertices = np.fromfile(folder + "/vertices.f8", dtype=np.float64).reshape(-1, 3)
    faces = np.fromfile(folder + "/faces.i8", dtype=np.int64).reshape(-1, 3)
    face_normals = np.fromfile(folder + "/face_normals.f8", dtype=np.float64).reshape(-1, 3)

    warm, out = best(rounds, lambda: vertex_normals(vertices, faces, face_normals))

    def cold_run():
        p0 = vertices[faces[:, 0]]
        fn = np.cross(vertices[faces[:, 1]] - p0, vertices[faces[:, 2]] - p0)
        return vertex_normals(vertices, faces, fn)

    cold, _ = best(rounds, cold_run)
    out.tofile(folder + "/normals.f8")
    print(warm, cold)


if __name__ == "__main__":
    main()
