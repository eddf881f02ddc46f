// The core's layers call one way only: geometry <- scene <- (shading, models) <- render,
// shading and models side by side. Every #include of the core's files is checked.
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Lowest first. A file may include its own layer and the layers it stands on.
constexpr std::array<const char*, 5> CORE_LAYERS = {"geometry", "scene", "shading", "models",
                                                    "render"};
struct Layer {
    const char* name;
    std::array<const char*, 4> standsOn; // empty names are unused places
};
constexpr std::array<Layer, 5> LAYERS = {{
    {"geometry", {}},
    {"scene", {"geometry"}},
    {"shading", {"geometry", "scene"}},
    {"models", {"geometry", "scene"}},
    {"render", {"geometry", "scene", "shading", "models"}},
}};

// Whether a file of layer `layer` may include a file of `folder`.
bool mayInclude(int layer, const std::string& folder) {
    if (folder == CORE_LAYERS[layer]) {
        return true;
    }
    for (const char* below : LAYERS[layer].standsOn) {
        if (below != nullptr && folder == below) {
            return true;
        }
    }
    return false;
}
// Beside the core: a core file must include none of these.
constexpr std::array<const char*, 5> PROGRAM_FOLDERS = {"app", "cli", "cluster", "bench", "tests"};

int layerOf(const std::string& folder) {
    for (std::size_t i = 0; i < CORE_LAYERS.size(); ++i) {
        if (folder == CORE_LAYERS[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool isProgramFolder(const std::string& folder) {
    for (const char* program : PROGRAM_FOLDERS) {
        if (folder == program) {
            return true;
        }
    }
    return false;
}

struct Include {
    std::string file;
    int line;
    std::string target; // as written between the quotes or angle brackets
};

std::vector<Include> includesOf(const fs::path& file) {
    static const std::regex directive(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<Include> found;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::smatch match;
        if (std::regex_search(text, match, directive)) {
            found.push_back({file.string(), line, match[1]});
        }
    }
    return found;
}

// The violations in one core folder: includes of a higher or a side layer, of a
// program, or of Qt.
std::vector<std::string> violationsIn(const fs::path& root, int layer) {
    std::vector<std::string> violations;
    for (const auto& entry : fs::directory_iterator(root / CORE_LAYERS[layer])) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp") {
            continue;
        }
        for (const Include& include : includesOf(entry.path())) {
            const std::string folder = include.target.substr(0, include.target.find('/'));
            const bool upward = layerOf(folder) >= 0 && !mayInclude(layer, folder);
            const bool qt = include.target.rfind("Q", 0) == 0 || folder.rfind("Qt", 0) == 0;
            if (upward || isProgramFolder(folder) || qt) {
                violations.push_back(include.file + ":" + std::to_string(include.line) +
                                     " includes " + include.target);
            }
        }
    }
    return violations;
}

TEST(Layering, NoCoreFileIncludesAHigherLayerAProgramOrQt) {
    const fs::path root = RAYTRACER_SOURCE_DIR;
    for (std::size_t layer = 0; layer < CORE_LAYERS.size(); ++layer) {
        const fs::path folder = root / CORE_LAYERS[layer];
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        ASSERT_FALSE(includesOf(*fs::directory_iterator(folder)).empty() && fs::is_empty(folder))
            << folder;
        for (const std::string& violation : violationsIn(root, static_cast<int>(layer))) {
            ADD_FAILURE() << violation;
        }
    }
}

// The scan must see the kind of include it forbids, or it would pass on anything.
TEST(Layering, TheScanFindsAnUpwardInclude) {
    const fs::path scratch = fs::temp_directory_path() / "layering_test_scratch";
    fs::remove_all(scratch);
    fs::create_directories(scratch / "geometry");
    std::ofstream(scratch / "geometry" / "bad.h")
        << "#pragma once\n#include <vector>\n#include \"geometry/ray.h\"\n"
        << "  #  include \"shading/tracer.h\"\n#include <QImage>\n#include \"cli/messages.h\"\n";
    const std::vector<std::string> violations = violationsIn(scratch, 0);
    fs::create_directories(scratch / "shading");
    std::ofstream(scratch / "shading" / "side.h")
        << "#include \"scene/scene.h\"\n#include \"models/mesh.h\"\n";
    const std::vector<std::string> sideways = violationsIn(scratch, 2);
    fs::remove_all(scratch);
    ASSERT_EQ(sideways.size(), 1u);
    EXPECT_NE(sideways[0].find("side.h:2 includes models/mesh.h"), std::string::npos);
    ASSERT_EQ(violations.size(), 3u);
    EXPECT_NE(violations[0].find("bad.h:4 includes shading/tracer.h"), std::string::npos);
    EXPECT_NE(violations[1].find("QImage"), std::string::npos);
    EXPECT_NE(violations[2].find("cli/messages.h"), std::string::npos);
}

} // namespace
