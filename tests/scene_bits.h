// Every value a loaded Scene holds, and its LoadReport, as text with each double
// written as its bit pattern, so that two loads compare exactly, NaNs included.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "scene/scene.h"
#include "scene/scene_loader.h"

namespace rt::test {

// One "name bits" line per double; the derived data (box planes, ellipsoid
// inverse, octahedron faces, refractive indices) included.
class SceneBits {
public:
    std::string text() const { return out_.str(); }

    // Writes the double as 16 hex digits of its bit pattern, so 0.0 and -0.0 (0000000000000000 and
    // 8000000000000000) differ and identical NaNs compare equal. The buffer has 17 characters to
    // hold the terminator.
    void value(const std::string& name, double v) {
        char bits[17];
        std::snprintf(bits, sizeof bits, "%016llx",
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
        out_ << name << ' ' << bits << '\n';
    }
    // Counts, indices and flags are written in decimal, since their bit patterns add nothing.
    void value(const std::string& name, std::uint64_t v) { out_ << name << ' ' << v << '\n'; }
    void value(const std::string& name, Vector3 v) {
        value(name + ".x", v.x);
        value(name + ".y", v.y);
        value(name + ".z", v.z);
    }
    // Names each element name[i] and lets T choose the overload, which covers the box planes, the
    // octahedron faces and the ellipsoid's inverse.
    template <typename T, std::size_t N>
    void value(const std::string& name, const std::array<T, N>& values) {
        for (std::size_t i = 0; i < N; ++i) {
            value(name + "[" + std::to_string(i) + "]", values[i]);
        }
    }
    void value(const std::string& name, const FacePlane& plane) {
        value(name + ".point", plane.point);
        value(name + ".normal", plane.normal);
    }

    // The alternative index is written first, so two shapes of different kinds differ on their
    // first line. std::visit then passes the shape to the private overload for its kind.
    void geometry(const std::string& name, const Shape& geometry) {
        value(name + ".alternative", std::uint64_t{geometry.index()});
        std::visit([&](const auto& shape) { this->shape(name, shape); }, geometry);
    }

private:
    void shape(const std::string& name, const SphereGeometry& s) {
        value(name + ".centre", s.centre);
        value(name + ".radius", s.radius);
    }
    void shape(const std::string& name, const BoxGeometry& b) {
        value(name + ".corner", b.corner);
        axes(name, b.axis1, b.axis2, b.axis3);
        value(name + ".planes", b.planes);
    }
    // Both vertexCount and the vector's size are written because they are separate fields that
    // could disagree.
    void shape(const std::string& name, const PolygonGeometry& p) {
        value(name + ".vertexCount", std::uint64_t{p.vertexCount});
        value(name + ".vertices.size", std::uint64_t{p.vertices.size()});
        for (std::size_t i = 0; i < p.vertices.size(); ++i) {
            value(name + ".vertices[" + std::to_string(i) + "]", p.vertices[i]);
        }
    }
    void shape(const std::string& name, const EllipsoidGeometry& e) {
        value(name + ".centre", e.centre);
        axes(name, e.axis1, e.axis2, e.axis3);
        value(name + ".inverse", e.inverse.m);
        value(name + ".invertible", std::uint64_t{e.invertible});
    }
    void shape(const std::string& name, const OctahedronGeometry& o) {
        value(name + ".centre", o.centre);
        axes(name, o.axis1, o.axis2, o.axis3);
        value(name + ".facePoints", o.facePoints);
        value(name + ".faceNormals", o.faceNormals);
    }
    void axes(const std::string& name, Vector3 a, Vector3 b, Vector3 c) {
        value(name + ".axis1", a);
        value(name + ".axis2", b);
        value(name + ".axis3", c);
    }

    std::ostringstream out_;
};

// Fields are written in a fixed order: camera, ambient, air, lights, then objects. Equal scenes
// therefore give equal texts, and firstDifference names the first field that differs.
inline std::string sceneBits(const Scene& scene) {
    SceneBits bits;
    const Camera& camera = scene.camera;
    bits.value("camera.windowCentre", camera.windowCentre);
    bits.value("camera.right", camera.right);
    bits.value("camera.down", camera.down);
    bits.value("camera.eyeOffset", camera.eyeOffset);
    bits.value("camera.aspectRatio", camera.aspectRatio);
    bits.value("ambientColour", scene.ambientColour);
    bits.value("air.permittivity", scene.air.permittivity);
    bits.value("air.permeability", scene.air.permeability);
    bits.value("air.attenuation", scene.air.attenuation);
    bits.value("air.refractiveIndex", scene.air.refractiveIndex);
    bits.value("lights.size", std::uint64_t{scene.lights.size()});
    for (std::size_t i = 0; i < scene.lights.size(); ++i) {
        const std::string name = "lights[" + std::to_string(i) + "]";
        bits.value(name + ".position", scene.lights[i].position);
        bits.value(name + ".colour", scene.lights[i].colour);
        bits.value(name + ".radius", scene.lights[i].radius);
    }
    bits.value("objects.size", std::uint64_t{scene.shapes.size()});
    // Each object's material is printed through materialAt, so sharing shows only in this count
    // and not in the per-object lines.
    bits.value("materials.size", std::uint64_t{scene.materials.size()});
    for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
        const Material& object = materialAt(scene, i);
        const std::string name = "objects[" + std::to_string(i) + "]";
        bits.value(name + ".kind", static_cast<std::uint64_t>(kindOf(shapeAt(scene, i))));
        bits.geometry(name + ".geometry", shapeAt(scene, i));
        bits.value(name + ".colour", object.colour);
        bits.value(name + ".reflectivity", object.reflectivity);
        bits.value(name + ".shininess", object.shininess);
        bits.value(name + ".attenuation", object.attenuation);
        bits.value(name + ".permittivity", object.permittivity);
        bits.value(name + ".permeability", object.permeability);
        bits.value(name + ".refractiveIndex", object.refractiveIndex);
    }
    return bits.text();
}

// Turns a LoadReport into text: whether it opened, the first problem as line:column, each warning,
// and each record with its half-open offset range [start,end). Two reports can then be compared as
// strings.
inline std::string reportText(const LoadReport& report) {
    std::ostringstream out;
    out << "opened " << report.opened << " openError '" << report.openError << "' problem ";
    if (report.problem) {
        out << report.problem->line << ':' << report.problem->column << " '"
            << report.problem->expected << "'";
    } else {
        out << "none";
    }
    for (const LoadWarning& warning : report.warnings) {
        out << "\nwarning " << warning.line << ':' << warning.column << " '" << warning.message
            << "'";
    }
    for (const RecordPlace& record : report.records) {
        out << "\nrecord " << static_cast<int>(record.kind) << '#' << record.index << ' '
            << record.line << ':' << record.column << " [" << record.startOffset << ','
            << record.endOffset << ')' << (record.complete ? "" : " incomplete");
    }
    return out.str();
}

// The first line where two texts differ, with its line in each; empty when equal.
inline std::string firstDifference(const std::string& a, const std::string& b) {
    // Equal texts give the empty string, which callers compare against "".
    if (a == b) {
        return {};
    }
    std::istringstream left(a);
    std::istringstream right(b);
    std::string l;
    std::string r;
    // Reads both texts line by line and stops at the first pair that differs or when either runs
    // out; the missing side is shown as <end>. For example, "a\nb" against "a" gives 'b' against
    // '<end>'.
    while (true) {
        const bool moreLeft = static_cast<bool>(std::getline(left, l));
        const bool moreRight = static_cast<bool>(std::getline(right, r));
        if (!moreLeft || !moreRight || l != r) {
            // Appended piece by piece: GCC 12 warns (-Wrestrict) about "'" + std::string.
            std::string text = "'";
            text += moreLeft ? l : "<end>";
            text += "' against '";
            text += moreRight ? r : "<end>";
            text += "'";
            return text;
        }
    }
}

} // namespace rt::test
