// Scene writers. Numbers are written in the shortest form that reads back as the
// same double; the record words fill the fixed skip counts of the format exactly.
#include "bench/scene_text.h"

#include <charconv>
#include <cmath>

namespace rt::bench {

namespace {

struct Number {
    double value;
};
std::ostream& operator<<(std::ostream& out, Number n) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, n.value);
    return out.write(buffer, result.ptr - buffer);
}

// A vector of the scene file: (x,y,z).
struct Triple {
    Vector3 v;
};
std::ostream& operator<<(std::ostream& out, Triple t) {
    return out << '(' << Number{t.v.x} << ',' << Number{t.v.y} << ',' << Number{t.v.z} << ')';
}

// A vector of POV-Ray: <x, y, z>.
struct Pov {
    Vector3 v;
};
std::ostream& operator<<(std::ostream& out, Pov p) {
    return out << '<' << Number{p.v.x} << ", " << Number{p.v.y} << ", " << Number{p.v.z} << '>';
}

void writeMaterial(std::ostream& out, const Material& o) {
    out << Triple{o.colour} << ' ' << Number{o.reflectivity} << ' ' << Number{o.shininess} << ' '
        << Triple{o.attenuation} << ' ' << Number{o.permittivity} << ' ' << Number{o.permeability};
}

void writeAxes(std::ostream& out, Vector3 origin, Vector3 a1, Vector3 a2, Vector3 a3) {
    out << Triple{origin} << ' ' << Triple{a1} << ' ' << Triple{a2} << ' ' << Triple{a3};
}

void writeObjectRecord(std::ostream& out, const Shape& shape, const Material& material) {
    switch (kindOf(shape)) {
    case ObjectKind::Sphere: {
        const auto& s = *std::get_if<SphereGeometry>(&shape);
        out << "Sphere" << Triple{s.centre} << ' ' << Number{s.radius};
        break;
    }
    case ObjectKind::Box: {
        const auto& b = *std::get_if<BoxGeometry>(&shape);
        out << "Box";
        writeAxes(out, b.corner, b.axis1, b.axis2, b.axis3);
        break;
    }
    case ObjectKind::Polygon: {
        const auto& p = *std::get_if<PolygonGeometry>(&shape);
        out << "Polygon " << p.vertices.size();
        for (const Vector3& v : p.vertices) {
            out << ' ' << Triple{v};
        }
        break;
    }
    case ObjectKind::Ellipsoid: {
        const auto& e = *std::get_if<EllipsoidGeometry>(&shape);
        out << "Ellipsoid";
        writeAxes(out, e.centre, e.axis1, e.axis2, e.axis3);
        break;
    }
    case ObjectKind::Octahedron: {
        const auto& o = *std::get_if<OctahedronGeometry>(&shape);
        out << "DoublePyramid";
        writeAxes(out, o.centre, o.axis1, o.axis2, o.axis3);
        break;
    }
    }
    out << ' ';
    writeMaterial(out, material);
    out << '\n';
}

// The reflected share head-on: the Fresnel reflectance between air and the material.
double headOnReflectance(const Scene& scene, const Material& o) {
    const double n1 = scene.air.refractiveIndex;
    const double n2 = o.refractiveIndex;
    const double r = (n1 - n2) / (n1 + n2);
    return r * r;
}

// Diffuse light, the ambient term, and the reflected and transmitted shares of the
// reflectivity as they are split head-on.
void writePovTexture(std::ostream& out, const Scene& scene, const Material& o) {
    const double reflected = o.reflectivity * headOnReflectance(scene, o);
    const double transmitted = o.reflectivity - reflected;
    out << "texture { pigment { rgbf <" << Number{o.colour.x} << ", " << Number{o.colour.y} << ", "
        << Number{o.colour.z} << ", " << Number{transmitted} << "> } finish { ambient 1 diffuse 1";
    if (reflected > 0) {
        out << " phong " << Number{reflected} << " phong_size " << Number{o.shininess}
            << " reflection { " << Number{reflected} << " }";
    }
    out << " } }";
    if (transmitted > 0) {
        out << " interior { ior " << Number{o.refractiveIndex} << " }";
    }
}

// The matrix that carries the unit cube or sphere onto the box or ellipsoid.
void writePovMatrix(std::ostream& out, Vector3 a1, Vector3 a2, Vector3 a3, Vector3 origin) {
    out << "matrix <";
    const Vector3 rows[] = {a1, a2, a3, origin};
    for (int i = 0; i < 4; ++i) {
        out << (i > 0 ? ", " : "") << Number{rows[i].x} << ", " << Number{rows[i].y} << ", "
            << Number{rows[i].z};
    }
    out << '>';
}

// The shape's opening and geometry; the caller adds the texture and the closing brace.
void writePovShape(std::ostream& out, const Shape& shape) {
    switch (kindOf(shape)) {
    case ObjectKind::Sphere: {
        const auto& s = *std::get_if<SphereGeometry>(&shape);
        out << "sphere { " << Pov{s.centre} << ", " << Number{std::fabs(s.radius)};
        break;
    }
    case ObjectKind::Box: {
        const auto& b = *std::get_if<BoxGeometry>(&shape);
        out << "box { <0, 0, 0>, <1, 1, 1> ";
        writePovMatrix(out, b.axis1, b.axis2, b.axis3, b.corner);
        break;
    }
    case ObjectKind::Polygon: {
        const auto& v = std::get_if<PolygonGeometry>(&shape)->vertices;
        if (v.size() == 3) {
            out << "triangle { " << Pov{v[0]} << ", " << Pov{v[1]} << ", " << Pov{v[2]};
            break;
        }
        out << "polygon { " << v.size() + 1;
        for (const Vector3& p : v) {
            out << ", " << Pov{p};
        }
        out << ", " << Pov{v.front()};
        break;
    }
    case ObjectKind::Ellipsoid: {
        const auto& e = *std::get_if<EllipsoidGeometry>(&shape);
        out << "sphere { <0, 0, 0>, 1 ";
        writePovMatrix(out, e.axis1, e.axis2, e.axis3, e.centre);
        break;
    }
    case ObjectKind::Octahedron: {
        const auto& o = *std::get_if<OctahedronGeometry>(&shape);
        out << "intersection {";
        for (int k = 0; k < 8; ++k) {
            out << " plane { " << Pov{o.faceNormals[k]} << ", "
                << Number{dot(o.faceNormals[k], o.facePoints[k])} << " }";
        }
        break;
    }
    }
}

bool isTriangle(const Shape& o) {
    return kindOf(o) == ObjectKind::Polygon &&
           std::get_if<PolygonGeometry>(&o)->vertices.size() == 3;
}

bool sameMaterial(const Material& a, const Material& b) {
    return a.colour == b.colour && a.reflectivity == b.reflectivity && a.shininess == b.shininess &&
           a.attenuation == b.attenuation && a.permittivity == b.permittivity &&
           a.permeability == b.permeability;
}

} // namespace

void writeSceneText(std::ostream& out, const Scene& scene, const std::string& title) {
    const Camera& c = scene.camera;
    out << "# " << title << '\n';
    out << "Camera";
    writeAxes(out, c.windowCentre, c.right, -c.down, c.eyeOffset);
    out << "\nAMbient" << Triple{scene.ambientColour} << '\n';
    out << "AIr " << Number{scene.air.permittivity} << ' ' << Number{scene.air.permeability} << ' '
        << Triple{scene.air.attenuation} << '\n';
    for (const Light& light : scene.lights) {
        out << "Light" << Triple{light.position} << ' ' << Triple{light.colour} << ' '
            << Number{light.radius} << '\n';
    }
    for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
        writeObjectRecord(out, shapeAt(scene, i), materialAt(scene, i));
    }
}

void writePovray(std::ostream& out, const Scene& scene, const std::string& title) {
    const Camera& c = scene.camera;
    const Vector3 eye = eyePoint(c);
    out << "// " << title << "\n#version 3.7;\n";
    // No early ray termination: every reflected and refracted ray is followed to the
    // same depth as the ray tracer's (a primary ray and ten generations).
    out << "global_settings { assumed_gamma 1.0 max_trace_level 11 adc_bailout 0 "
        << "ambient_light rgb " << Pov{scene.ambientColour} << " }\n";
    out << "background { rgb <0, 0, 0> }\n";
    // The window spans -right..right and -up..up around its centre.
    out << "camera { perspective location " << Pov{eye} << " direction "
        << Pov{c.windowCentre - eye} << " right " << Pov{c.right * 2.0} << " up "
        << Pov{-c.down * 2.0} << " }\n";
    // `povray Declare=Soft_shadows=1` gives each light the disc of our soft shadows:
    // its radius, facing the point, 8 x 8 samples all tested (no adaptive, no jitter),
    // as many as our 64 samples with anti-aliasing off.
    out << "#ifndef (Soft_shadows) #declare Soft_shadows = 0; #end\n";
    for (const Light& light : scene.lights) {
        out << "light_source { " << Pov{light.position} << " color rgb " << Pov{light.colour};
        if (light.radius > 0.0) {
            const double diameter = 2.0 * light.radius;
            out << " #if (Soft_shadows) area_light " << Pov{Vector3{diameter, 0, 0}} << ", "
                << Pov{Vector3{0, 0, diameter}} << ", 8, 8 circular orient #end";
        }
        out << " }\n";
    }
    const auto& shapes = scene.shapes;
    const auto& materials = scene.materials;
    for (std::size_t i = 0; i < shapes.size();) {
        std::size_t end = i + 1;
        while (isTriangle(shapes[i]) && end < shapes.size() && isTriangle(shapes[end]) &&
               sameMaterial(materials[i], materials[end])) {
            ++end;
        }
        if (end - i > 1) {
            out << "mesh {\n";
            for (std::size_t k = i; k < end; ++k) {
                out << "  ";
                writePovShape(out, shapes[k]);
                out << " }\n";
            }
            out << "  ";
            writePovTexture(out, scene, materials[i]);
            out << "\n}\n";
        } else {
            writePovShape(out, shapes[i]);
            out << ' ';
            writePovTexture(out, scene, materials[i]);
            out << " }\n";
        }
        i = end;
    }
}

} // namespace rt::bench
