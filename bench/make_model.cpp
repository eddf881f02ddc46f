// raytracer-make-model: writes a tube along a trefoil knot as a Wavefront OBJ or a
// binary PLY model (with vertex colours), of any size, for benchmarks and pictures.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct Point {
    double x, y, z;
};

// Returns a + s·b; with s = -1 it subtracts, as the tangent in `trefoil` uses it.
Point add(Point a, Point b, double s) {
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}
Point cross(Point a, Point b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Point unit(Point a) {
    const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / l, a.y / l, a.z / l};
}

// The curve circles the y axis at angle 2t with radius 2 + cos 3t and height sin 3t + 3; at t = 0
// the radius is 3, giving (3, 3, 0), and the height always stays between 2 and 4.
Point knot(double t) {
    const double r = 2.0 + std::cos(3.0 * t);
    return {r * std::cos(2.0 * t), std::sin(3.0 * t) + 3.0, r * std::sin(2.0 * t)};
}

// `positions` and `colours` share one index per vertex; each entry of `triangles` holds three such
// indices.
struct Model {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<std::uint8_t, 3>> colours;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

// `along` rings of `around` vertices; two triangles per quad of the grid.
Model trefoil(std::uint32_t along, std::uint32_t around) {
    Model m;
    const double tube = 0.45;
    for (std::uint32_t i = 0; i < along; ++i) {
        const double t = 2.0 * std::numbers::pi * i / along;
        const Point centre = knot(t);
        // The tangent comes from a forward difference over 1e-4 in t, normalised.
        const Point tangent = unit(add(knot(t + 1e-4), centre, -1.0));
        // The normal is perpendicular to both the tangent and the y axis; the binormal, the cross
        // product of two perpendicular unit vectors, is also unit length, so the three make the
        // frame for this ring.
        const Point normal = unit(cross(tangent, {0.0, 1.0, 0.0}));
        const Point binormal = cross(normal, tangent);
        for (std::uint32_t j = 0; j < around; ++j) {
            const double a = 2.0 * std::numbers::pi * j / around;
            // A ring point at angle `a` and radius `tube` in the plane of the normal and the
            // binormal.
            const Point p =
                add(add(centre, normal, tube * std::cos(a)), binormal, tube * std::sin(a));
            m.positions.push_back(
                {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
            // The hue depends only on the ring, so every vertex of a ring gets one colour; each
            // channel is 255·(0.5 + 0.5·cos(...)), which stays within 0 to 255, with the green and
            // blue cosines shifted by opposite offsets.
            const double hue = static_cast<double>(i) / along;
            m.colours.push_back(
                {static_cast<std::uint8_t>(255 * (0.5 + 0.5 * std::cos(6.2832 * hue))),
                 static_cast<std::uint8_t>(255 * (0.5 + 0.5 * std::cos(6.2832 * hue - 2.1))),
                 static_cast<std::uint8_t>(255 * (0.5 + 0.5 * std::cos(6.2832 * hue + 2.1)))});
        }
    }
    for (std::uint32_t i = 0; i < along; ++i) {
        for (std::uint32_t j = 0; j < around; ++j) {
            // Corners of one grid quad; the modulos join the last ring to the first and the last
            // vertex of a ring to its first, closing the tube both ways without repeated vertices.
            // With along 3 and around 4, i = 2 and j = 3 give a = 11, b = 3, c = 0, d = 8.
            const std::uint32_t a = i * around + j;
            const std::uint32_t b = ((i + 1) % along) * around + j;
            const std::uint32_t c = ((i + 1) % along) * around + (j + 1) % around;
            const std::uint32_t d = i * around + (j + 1) % around;
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        }
    }
    return m;
}

void writeObj(const Model& m, std::FILE* out) {
    // `to_chars` writes the shortest text that reads back as the same float; each vertex line is
    // built in this buffer and written with one `fwrite`.
    char line[128];
    for (const auto& p : m.positions) {
        char* end = line;
        *end++ = 'v';
        for (float value : p) {
            *end++ = ' ';
            end = std::to_chars(end, line + sizeof line, value).ptr;
        }
        *end++ = '\n';
        std::fwrite(line, 1, static_cast<std::size_t>(end - line), out);
    }
    for (const auto& t : m.triangles) {
        // OBJ numbers vertices from 1, so the triangle {0, 1, 2} is written as "f 1 2 3".
        std::fprintf(out, "f %u %u %u\n", t[0] + 1, t[1] + 1, t[2] + 1);
    }
}

void writePly(const Model& m, std::FILE* out) {
    // The element counts in the header must match the records written below: each vertex takes 15
    // bytes (three floats, three colour bytes), and each face takes 13 (the count byte 3, then
    // three 4-byte indices).
    std::fprintf(out,
                 "ply\nformat binary_little_endian 1.0\ncomment a trefoil knot\n"
                 "element vertex %zu\nproperty float x\nproperty float y\nproperty float z\n"
                 "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                 "element face %zu\nproperty list uchar uint vertex_indices\nend_header\n",
                 m.positions.size(), m.triangles.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        std::fwrite(m.positions[i].data(), sizeof(float), 3, out); // this machine is little-endian
        std::fwrite(m.colours[i].data(), 1, 3, out);
    }
    for (const auto& t : m.triangles) {
        const std::uint8_t three = 3;
        std::fwrite(&three, 1, 1, out);
        std::fwrite(t.data(), sizeof(std::uint32_t), 3, out);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: raytracer-make-model OUT.(obj|ply) ALONG AROUND\n"
                             "  a trefoil knot of 2 x ALONG x AROUND triangles\n");
        return 2;
    }
    const std::string name = argv[1];
    const long along = std::strtol(argv[2], nullptr, 10);
    const long around = std::strtol(argv[3], nullptr, 10);
    // A name of exactly ".ply" is not taken as PLY, because the name must be longer than four
    // characters.
    const bool ply = name.size() > 4 && name.substr(name.size() - 4) == ".ply";
    // `strtol` yields 0 for text with no number, which fails the at-least-3 test; the cap of 2^28
    // grid vertices keeps every index within 32 bits and the triangles, 2 × along × around, at
    // most 2^29.
    if (along < 3 || around < 3 || along * around > (1L << 28) ||
        (!ply && (name.size() < 4 || name.substr(name.size() - 4) != ".obj"))) {
        std::fprintf(stderr, "raytracer-make-model: expected OUT.obj or OUT.ply and two counts "
                             "of at least 3\n");
        return 2;
    }
    const Model model =
        trefoil(static_cast<std::uint32_t>(along), static_cast<std::uint32_t>(around));
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) {
        std::perror(name.c_str());
        return 1;
    }
    ply ? writePly(model, out) : writeObj(model, out);
    // The result of `fclose` is checked, so a failure while flushing the last writes still ends
    // with status 1.
    return std::fclose(out) == 0 ? 0 : 1;
}
