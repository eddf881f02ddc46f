// The import's options through CLI11, checked here so that every mistake gets a
// message that says what was expected.
#include "cli/import_command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <iostream>
#include <sstream>

#include "models/model_numbers.h"
#include "raytracer_version.h"

namespace rt {

namespace {

constexpr char PROGRAM[] = "raytracer-import";

// Reads the material's parts left to right; any mistake ends the reading.
class MaterialText {
public:
    // Keeps a reference to `text`, not a copy, so the string must outlive the reader;
    // materialFromText's argument does for the reader's whole life.
    explicit MaterialText(const std::string& text) : text_(text) {}

    // Blanks before the symbol are skipped even when it does not match, but every caller gives up
    // on a mismatch, so the moved position is never used.
    bool symbol(char c) {
        blanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Takes the longest run of sign, digit, point and exponent characters and leaves the judgement
    // to parseDecimal, so "1.2.3" is refused whole rather than split; a comma or parenthesis ends
    // the run, as in "0.8,".
    std::optional<double> number() {
        blanks();
        const std::size_t start = pos_;
        while (pos_ < text_.size() &&
               std::string_view("+-.0123456789eE").find(text_[pos_]) != std::string_view::npos) {
            ++pos_;
        }
        return parseDecimal(std::string_view(text_).substr(start, pos_ - start));
    }

    // Exactly three numbers in parentheses, with blanks allowed around each part, e.g. "( 1, 0.5
    // ,0 )"; any missing part or separator gives nothing.
    std::optional<Vector3> vector() {
        if (!symbol('(')) {
            return std::nullopt;
        }
        const auto x = number();
        if (!x || !symbol(',')) {
            return std::nullopt;
        }
        const auto y = number();
        if (!y || !symbol(',')) {
            return std::nullopt;
        }
        const auto z = number();
        if (!z || !symbol(')')) {
            return std::nullopt;
        }
        return Vector3{*x, *y, *z};
    }

    // Trailing blanks are accepted, so "... 1 1 " passes while "... 1 1 x" fails.
    bool atEnd() {
        blanks();
        return pos_ == text_.size();
    }

private:
    void blanks() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

bool isModelName(const std::string& text) {
    return isModelFile(text);
}

// The option values as CLI11 stores them, turned into the ImportCommandLine once parsing has
// succeeded; `up` starts as "y" so that leaving out --up means the y axis.
struct RawOptions {
    std::string model;
    std::string output;
    std::string material;
    std::string up = "y";
    bool noFloor = false;
};

// Options that need converting go into `raw`; flags that need none are bound straight into `line`.
void describeOptions(CLI::App& app, RawOptions& raw, ImportCommandLine& line) {
    app.set_version_flag("--version", versionLine(app.get_name()), "print the version and exit");
    app.add_option("MODEL", raw.model, "the model to import: MODEL.obj or MODEL.ply")
        ->required()
        ->type_name("")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                return isModelName(text)
                           ? std::string{}
                           : "the model's name must end in .obj or .ply, got '" + text + "'";
            },
            ""));
    app.add_option("-o,--output", raw.output, "the scene file to write")
        ->required()
        ->type_name("SCENE");
    app.add_option("--material", raw.material,
                   "the material of faces that name none: \"(r,g,b) reflectivity shininess "
                   "(r,g,b) permittivity permeability\" as in a scene file (default \"(0.8,0.8,"
                   "0.8) 0 1 (1,1,1) 1 1\")")
        ->type_name("MATERIAL")
        ->check(CLI::Validator(
            [](const std::string& text) -> std::string {
                return materialFromText(text)
                           ? std::string{}
                           : "expected \"(r,g,b) reflectivity shininess (r,g,b) permittivity "
                             "permeability\" with finite numbers, got '" +
                                 text + "'";
            },
            ""));
    app.add_option("--up", raw.up, "the model's up axis: y or z (default y)")
        ->type_name("AXIS")
        ->check(CLI::IsMember({"y", "z"}));
    app.add_flag("--no-floor", raw.noFloor, "no floor under the model");
    app.add_flag("--objects-only", line.options.objectsOnly,
                 "write only the Polygon records, to paste into a scene of one's own");
    app.add_flag("--quiet", line.quiet, "no progress bar and no summary line");
}

} // namespace

// Each part is read only if the one before it was read, so the first failure leaves every later
// part empty, and checking `permeability` alone covers all six; e.g. "(1,1,1) 0.5" stops at the
// missing shininess.
std::optional<Material> materialFromText(const std::string& text) {
    MaterialText in(text);
    const auto colour = in.vector();
    const auto reflectivity = colour ? in.number() : std::nullopt;
    const auto shininess = reflectivity ? in.number() : std::nullopt;
    const auto attenuation = shininess ? in.vector() : std::nullopt;
    const auto permittivity = attenuation ? in.number() : std::nullopt;
    const auto permeability = permittivity ? in.number() : std::nullopt;
    if (!permeability || !in.atEnd()) {
        return std::nullopt;
    }
    return makeMaterial(*colour, *reflectivity, *shininess, *attenuation, *permittivity,
                        *permeability);
}

ParsedImportCommandLine parseImportCommandLine(int argc, const char* const* argv) {
    CLI::App app{"Imports a Wavefront OBJ or PLY model as a scene file of Polygon records.",
                 PROGRAM};
    RawOptions raw;
    ImportCommandLine line;
    describeOptions(app, raw, line);
    try {
        // The Success exception thrown for --help and --version lets app.exit print the text and
        // give status 0; any other parse error is one stderr line and status 2.
        app.parse(argc, argv);
    } catch (const CLI::Success& helpOrVersion) {
        return {std::nullopt, app.exit(helpOrVersion)};
    } catch (const CLI::ParseError& error) {
        std::cerr << PROGRAM << ": " << error.what() << " (see --help)\n";
        return {std::nullopt, 2};
    }
    line.model = raw.model;
    line.output = raw.output;
    // An empty value leaves the default material in ImportOptions; any other value has passed the
    // validator, so the dereference holds.
    if (!raw.material.empty()) {
        line.options.material = *materialFromText(raw.material);
    }
    // IsMember has allowed only "y" or "z", so every value except "z" means Y.
    line.options.up = raw.up == "z" ? UpAxis::Z : UpAxis::Y;
    line.options.floor = !raw.noFloor;
    return {line, 0};
}

} // namespace rt
