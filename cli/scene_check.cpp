// The summary of --check, with numbers written as they would be written into
// a scene file: the camera exactly, the bounds to six digits.
#include "cli/scene_check.h"

#include <array>
#include <charconv>
#include <iostream>
#include <sstream>

#include "cli/job_steps.h"
#include "cli/messages.h"
#include "geometry/object_bounds.h"
#include "scene/scene_loader.h"

namespace rt {

namespace {

// The shortest text that reads back as `value`, or six significant digits.
std::string number(double value, bool exact) {
    // 32 characters hold any shortest round-trip form of a double; the longest, such as
    // -2.2250738585072014e-308, has 24. end.ptr marks where to_chars stopped.
    std::array<char, 32> text{};
    // For example, 0.1 gives "0.1" both ways, while 1.0 / 3 gives "0.3333333333333333" exactly and
    // "0.333333" to six digits; the general format also drops trailing zeros, so 2.5 stays "2.5".
    const auto end = exact ? std::to_chars(text.data(), text.data() + text.size(), value)
                           : std::to_chars(text.data(), text.data() + text.size(), value,
                                           std::chars_format::general, 6);
    return std::string(text.data(), end.ptr);
}

// Exact by default, as the camera is printed; the bounds pass false.
std::string vector(Vector3 v, bool exact = true) {
    std::ostringstream text;
    text << '(' << number(v.x, exact) << ", " << number(v.y, exact) << ", " << number(v.z, exact)
         << ')';
    return text.str();
}

// count 1 gives "1 box" and any other count the plural, so 0 gives "0 boxes".
std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string objectsByKind(const Scene& scene) {
    static constexpr const char* NAMES[][2] = {{"sphere", "spheres"},
                                               {"box", "boxes"},
                                               {"polygon", "polygons"},
                                               {"ellipsoid", "ellipsoids"},
                                               {"octahedron", "octahedra"}};
    // Counts are indexed by the numeric value of each object's kind, so the rows of NAMES must
    // follow the kind enumeration's order, five kinds in all.
    std::array<std::size_t, 5> kinds{};
    for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
        ++kinds[static_cast<std::size_t>(scene.shapes.kindAt(i))];
    }
    // The total comes first, then only the kinds present: 3 spheres and 1 box give "4: 3 spheres,
    // 1 box", and an empty scene gives "0".
    std::string text = std::to_string(objectCount(scene));
    const char* separator = ": ";
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        if (kinds[k] > 0) {
            text += separator + counted(kinds[k], NAMES[k][0], NAMES[k][1]);
            separator = ", ";
        }
    }
    return text;
}

// The box around every object that has one, and how many have none.
std::string objectBoundsText(const Scene& scene) {
    BoundingBox box;
    std::size_t unbounded = 0;
    std::size_t unseen = 0;
    for (std::uint32_t i = 0; i < objectCount(scene); ++i) {
        const ObjectBounds bounds = objectBounds(scene.shapes, i);
        // Each object falls into exactly one of three cases: bounded ones widen the box, unbounded
        // ones are counted, and every other reach counts as unseen.
        if (bounds.reach == Reach::Bounded) {
            include(box, bounds.box);
        } else if (bounds.reach == Reach::Unbounded) {
            ++unbounded;
        } else {
            ++unseen;
        }
    }
    // With no bounded object the box stays empty and the text is "none"; otherwise, for example,
    // "(-1, 0, -1) to (1, 2, 1); 1 object without finite bounds".
    std::string text = isEmpty(box) ? std::string("none")
                                    : vector(box.lower, false) + " to " + vector(box.upper, false);
    if (unbounded > 0) {
        text += "; " + counted(unbounded, "object", "objects") + " without finite bounds";
    }
    if (unseen > 0) {
        text += "; " + counted(unseen, "object", "objects") + " that no ray can hit";
    }
    return text;
}

} // namespace

std::string sceneSummary(const Scene& scene) {
    const Camera& camera = scene.camera;
    std::ostringstream text;
    // The camera stores a down vector, so it is negated to print up.
    text << "objects  " << objectsByKind(scene) << "\n"
         << "lights   " << lightCount(scene) << "\n"
         << "camera   centre " << vector(camera.windowCentre) << ", right " << vector(camera.right)
         << ", up " << vector(-camera.down) << ", eye " << vector(camera.eyeOffset) << "\n"
         << "bounds   " << objectBoundsText(scene) << "\n";
    return text.str();
}

int checkScene(const CommandLine& line) {
    Scene scene;
    const LoadReport report = loadSceneFile(line.scene, scene);
    // The summary needs a file that opened; it is flushed to stdout before the load's messages go
    // to stderr, so that on a shared terminal it comes first.
    if (report.opened && messagesShown()) {
        std::cout << "scene    " << line.scene.string() << "\n"
                  << sceneSummary(scene) << std::flush;
    }
    reportLoadMessages(line.scene.string(), report, {true, line.strict});
    // Besides a file that did not open or a load that stopped at a problem, --strict also fails
    // any load with warnings: a scene with one warning exits 0 normally and 1 with --strict.
    const bool failed = !report.opened || report.problem || (line.strict && !report.clean());
    return failed ? EXIT_FAILED : EXIT_RENDERED;
}

} // namespace rt
