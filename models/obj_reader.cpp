// The OBJ reader. Positive face indices may name vertices defined later, so they
// are checked once the whole file is read; relative ones count back at once.
#include "models/obj_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "models/model_numbers.h"
#include "models/text_statements.h"

namespace rt {

namespace {

// Progress is reported about once per 2^20 bytes of text read.
constexpr std::size_t PROGRESS_STEP = 1 << 20;

// Statements that draw nothing the renderer can show, named once in a warning.
bool drawsNothing(std::string_view keyword) {
    // A linear search over 29 names; it is reached only for keywords that statement() does not
    // handle itself.
    static constexpr std::string_view KEYWORDS[] = {
        "l",          "p",         "cstype", "deg",   "bmat",     "step",     "curv",   "curv2",
        "surf",       "parm",      "trim",   "hole",  "scrv",     "sp",       "end",    "con",
        "call",       "csh",       "lod",    "bevel", "c_interp", "d_interp", "usemap", "maplib",
        "shadow_obj", "trace_obj", "ctech",  "stech", "vp"};
    return std::find(std::begin(KEYWORDS), std::end(KEYWORDS), keyword) != std::end(KEYWORDS);
}

// Joins the words from first onward with single spaces: the words "a" and "b" give "a b", and no
// words give an empty string.
std::string joined(const std::vector<Word>& words, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < words.size(); ++i) {
        text += (i > first ? " " : "");
        text += words[i].text;
    }
    return text;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// A newline is not a blank, so the scan stops at a line end.
const char* skipBlanks(const char* p, const char* end) {
    while (p < end && isBlank(*p)) {
        ++p;
    }
    return p;
}

// A word ends at the end of the text, at a blank or at a newline; a slash or any other byte means
// the word goes on.
bool atWordEnd(const char* p, const char* end) {
    return p == end || isBlank(*p) || *p == '\n';
}

// Up to nine digits, a position index that always fits; nothing for no digits.
std::optional<std::uint32_t> plainDigits(const char*& p, const char* end) {
    // Nine digits give at most 999999999, which is below 2^32, so value cannot overflow.
    constexpr std::ptrdiff_t MOST_DIGITS = 9;
    const char* const start = p;
    std::uint32_t value = 0;
    while (p < end && static_cast<unsigned>(*p - '0') < 10 && p - start < MOST_DIGITS) {
        value = value * 10 + static_cast<std::uint32_t>(*p - '0');
        ++p;
    }
    // No digits, or a tenth digit, returns nothing. p is left after the digits it read, so the
    // caller drops the whole line, and the word reader parses it again.
    if (p == start || (p < end && static_cast<unsigned>(*p - '0') < 10)) {
        return std::nullopt;
    }
    return value;
}

// Builds the mesh_ from the statements of one OBJ text. Material names are kept as numbers in
// order of first use while the file is read. finish() must come last: it checks the indices and
// maps those numbers onto the materials the libraries defined.
class ObjReader {
public:
    ObjReader(std::string_view fileName, const MaterialLibraryLoader& loadLibrary,
              ModelWarnings& warnings)
        : fileName_(fileName), loadLibrary_(loadLibrary), warnings_(warnings) {}

    // Room for what the text holds, so that the mesh's arrays grow once; no
    // more than the shortest whole statements ("v 0 0 0", "f 1 2 3") that fit,
    // never more than a valid text of this size needs.
    void expect(const ObjStatementCounter& counted, std::size_t textSize) {
        // For example, an 800-byte text reserves at most 100 positions and 100 faces, however many
        // line starts the counter found.
        constexpr std::size_t SHORTEST = 8;
        const std::size_t faces = std::min(counted.faces(), textSize / SHORTEST);
        mesh_.positions.reserve(std::min(counted.vertices(), textSize / SHORTEST));
        mesh_.faces.reserve(faces);
        // Three corners per face is the least a face needs, so this reserve never overshoots a
        // valid text.
        mesh_.indices.reserve(3 * faces);
    }

    void statement(const std::vector<Word>& words) {
        const std::string_view keyword = words[0].text;
        if (keyword == "v") {
            vertex(words);
        } else if (keyword == "f" || keyword == "fo") {
            face(words);
        } else if (keyword == "vt" || keyword == "vn") {
            // Texture coordinates and normals have no use here.
        } else if (keyword == "usemtl") {
            useMaterial(words);
        } else if (keyword == "mtllib") {
            materialLibrary(words);
        } else if (keyword == "o" || keyword == "g" || keyword == "s" || keyword == "mg") {
            // Objects, groups and smoothing groups change nothing for flat polygons.
        } else {
            // Keywords in the drawsNothing list are named as they are; any other keyword is passed
            // through quoted. Each name is noted once.
            note(ignored_, drawsNothing(keyword) ? std::string(keyword) : quoted(keyword));
        }
    }

    // Most lines of a large file are vertices of three numbers and faces of
    // positive indices; such a line is read here without cutting it into words.
    // Returns the length of the line read, up to its line end, or 0 for any other
    // line (an unusual or a wrong one), which is then read word by word.
    std::size_t plainLine(std::string_view text, std::uint64_t line) {
        // The second byte must be a blank, so "vt 0 0", "vn 0 0 1" and "fo 1 2 3" return 0 here
        // and go through statement().
        if (text.size() < 2 || !isBlank(text[1])) {
            return 0;
        }
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* lineEnd = nullptr;
        if (text[0] == 'v') {
            lineEnd = plainVertex(begin + 1, end);
        } else if (text[0] == 'f') {
            lineEnd = plainFace(begin + 1, end, line);
        }
        // The length stops at the newline, or at the end of the text, and does not include it.
        return lineEnd == nullptr ? 0 : static_cast<std::size_t>(lineEnd - begin);
    }

    Mesh finish() {
        // Indices are checked first, so a file with a bad index throws before any warning from
        // finish() is added.
        checkIndices();
        resolveMaterials();
        if (!ignored_.empty()) {
            warnings_.add(fileName_, {}, "ignored statements: " + list(ignored_));
        }
        if (!vertexColours_.empty()) {
            // Only the first line with vertex colours is kept and named in the warning.
            warnings_.add(fileName_, ModelPlace::line(vertexColours_.front().line),
                          "vertex colours are ignored");
        }
        return std::move(mesh_);
    }

private:
    [[noreturn]] void fail(std::uint64_t line, const std::string& message) const {
        throw ModelError(fileName_, ModelPlace::line(line), message);
    }

    double coordinate(const Word& word) const {
        if (const std::optional<double> value = parseDecimal(word.text)) {
            return *value;
        }
        std::string lower(word.text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string_view unsigned_ =
            std::string_view(lower).substr(lower.front() == '-' || lower.front() == '+' ? 1 : 0);
        // Text of decimal form that parseDecimal still refused also gets the "not a finite number"
        // message, rather than "expected a number".
        const bool nonFinite = unsigned_.starts_with("nan") || unsigned_.starts_with("inf") ||
                               isDecimalText(word.text);
        fail(word.line, nonFinite
                            ? "coordinate '" + std::string(word.text) + "' is not a finite number"
                            : "expected a number, found '" + std::string(word.text) + "'");
    }

    void vertex(const std::vector<Word>& words) {
        if (words.size() < 4) {
            fail(words[0].line, "a vertex needs three coordinates");
        }
        // The count stays below the largest uint32_t less one, so each 0-based position index
        // fits, and the largest uint32_t is never a real index. faceIndex relies on that value as
        // a marker.
        if (mesh_.positions.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
            fail(words[0].line, "more vertices than this program can index");
        }
        mesh_.positions.push_back(
            {coordinate(words[1]), coordinate(words[2]), coordinate(words[3])});
        // Any extra word, a w or a colour channel, must still be a number, or coordinate() throws.
        for (std::size_t i = 4; i < words.size(); ++i) {
            coordinate(words[i]); // w or a colour: checked, not used
        }
        // Seven or more words mean x y z and then r g b; only the first such line is kept.
        if (words.size() >= 7 && vertexColours_.empty()) {
            vertexColours_.push_back(words[0]);
        }
    }

    // Three finite numbers and the line end: where the line ends, or nullptr.
    const char* plainVertex(const char* p, const char* end) {
        // Returning nullptr sends the line to vertex(), which reports the same limit as an error.
        if (mesh_.positions.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
            return nullptr;
        }
        double xyz[3];
        for (double& value : xyz) {
            p = skipBlanks(p, end);
            const auto [next, ec] = std::from_chars(p, end, value);
            // Any number that is rejected here, whether by from_chars or by the checks after it,
            // returns nullptr. That includes a leading '+', "1,5" (the comma is not a word end)
            // and "nan" or "inf" (not finite). The word reader then parses the line again and
            // reports it.
            if (ec != std::errc() || next == p || !atWordEnd(next, end) || !std::isfinite(value)) {
                return nullptr;
            }
            p = next;
        }
        p = skipBlanks(p, end);
        // Anything after the third number, such as a w in "v 1 2 3 1", sends the line to the word
        // reader.
        if (p != end && *p != '\n') {
            return nullptr;
        }
        mesh_.positions.push_back({xyz[0], xyz[1], xyz[2]});
        return p;
    }

    // Corners "v", "v/vt", "v//vn" or "v/vt/vn" of plain digits, v from 1 on, and
    // the line end: where the line ends, or nullptr (with nothing kept).
    const char* plainFace(const char* p, const char* end, std::uint64_t line) {
        const std::size_t first = mesh_.indices.size();
        // undo drops the corners this line already pushed, so the word reader starts again from a
        // clean index list.
        const auto undo = [&] {
            mesh_.indices.resize(first);
            return nullptr;
        };
        for (p = skipBlanks(p, end); p != end && *p != '\n'; p = skipBlanks(p, end)) {
            const std::optional<std::uint32_t> index = plainDigits(p, end);
            // An index of 0, a negative one or one with ten or more digits falls back to
            // faceIndex(), which handles each of these or reports it.
            if (!index || *index == 0) {
                return undo();
            }
            if (p < end && *p == '/') {
                ++p;
                // The texture index may be missing only if a second slash follows: "7/2" and
                // "7//3" pass, while "7/" and "7/2/" fall back.
                const bool texture = plainDigits(p, end).has_value();
                if (p < end && *p == '/') {
                    ++p;
                    if (!plainDigits(p, end)) {
                        return undo();
                    }
                } else if (!texture) {
                    return undo();
                }
            }
            if (!atWordEnd(p, end)) {
                return undo();
            }
            // Indices are stored 0-based, so "f 1 2 3" stores 0, 1 and 2. Whether they are in
            // range is checked in checkIndices(), because the vertices may be defined later in the
            // file.
            mesh_.indices.push_back(*index - 1);
            largestIndex_ = std::max(largestIndex_, *index - 1);
        }
        const std::size_t count = mesh_.indices.size() - first;
        // A face with no corners, or one that would push the corner count near the uint32_t limit,
        // is left to face(), which makes the same check.
        if (count == 0 || mesh_.indices.size() + 1 >= std::numeric_limits<std::uint32_t>::max()) {
            return undo();
        }
        MeshFace f;
        f.firstIndex = static_cast<std::uint32_t>(first);
        f.count = static_cast<std::uint32_t>(count);
        f.material = currentMaterial_;
        f.place = ModelPlace::line(line);
        mesh_.faces.push_back(f);
        return p;
    }

    // "v", "v/vt", "v//vn" or "v/vt/vn": the position index, 0-based.
    std::uint32_t faceIndex(const Word& word) {
        const std::string_view text = word.text;
        // The text before the first slash is the position index; anything after it goes to
        // checkOtherIndices.
        const std::size_t slash = text.find('/');
        const std::string_view position = text.substr(0, slash);
        if (slash != std::string_view::npos) {
            checkOtherIndices(word, text.substr(slash + 1));
        }
        const std::optional<std::int64_t> index = parseInteger(position);
        if (!index) {
            fail(word.line, "expected a face index, found '" + std::string(text) + "'");
        }
        if (*index == 0) {
            fail(word.line, "face index 0 (indices count from 1, or back from -1)");
        }
        const std::int64_t defined = static_cast<std::int64_t>(mesh_.positions.size());
        // A negative index counts back from the vertices defined so far. With 5 defined, -1 gives
        // 4, -5 gives 0, and -6 throws.
        if (*index < 0) {
            if (-*index > defined) {
                fail(word.line, "face index " + std::to_string(*index) + " out of range (" +
                                    std::to_string(defined) +
                                    " vertices are defined before this line)");
            }
            return static_cast<std::uint32_t>(defined + *index);
        }
        // An index too large for uint32_t is remembered with its line, and the largest uint32_t is
        // stored as its marker. A real index never takes that value, and checkIndices() skips it.
        if (*index > std::numeric_limits<std::uint32_t>::max()) {
            tooLarge_.push_back({*index, word.line});
            return std::numeric_limits<std::uint32_t>::max();
        }
        // Only positive indices raise largestIndex_, because a negative one has already been
        // checked against the vertices defined before its line.
        largestIndex_ = std::max(largestIndex_, static_cast<std::uint32_t>(*index - 1));
        return static_cast<std::uint32_t>(*index - 1);
    }

    // The texture and normal indices are not used, but they must be indices.
    void checkOtherIndices(const Word& word, std::string_view rest) const {
        const std::size_t slash = rest.find('/');
        const std::string_view texture = rest.substr(0, slash);
        const std::string_view normal =
            slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // The texture index may be empty, as in "1//3". The normal must parse whenever a second
        // slash is present, and a third slash is rejected: "1/2/3/4" fails.
        const bool bad = (!texture.empty() && !parseInteger(texture)) ||
                         (slash != std::string_view::npos && !parseInteger(normal)) ||
                         normal.find('/') != std::string_view::npos;
        if (bad) {
            fail(word.line, "expected a face index, found '" + std::string(word.text) + "'");
        }
    }

    void face(const std::vector<Word>& words) {
        // The check comes before anything is pushed, so firstIndex and count fit into uint32_t.
        if (mesh_.indices.size() + words.size() >= std::numeric_limits<std::uint32_t>::max()) {
            fail(words[0].line, "more face corners than this program can index");
        }
        MeshFace f;
        f.firstIndex = static_cast<std::uint32_t>(mesh_.indices.size());
        f.count = static_cast<std::uint32_t>(words.size() - 1);
        f.material = currentMaterial_;
        f.place = ModelPlace::line(words[0].line);
        for (std::size_t i = 1; i < words.size(); ++i) {
            mesh_.indices.push_back(faceIndex(words[i]));
        }
        mesh_.faces.push_back(f);
    }

    void useMaterial(const std::vector<Word>& words) {
        if (words.size() < 2) {
            fail(words[0].line, "usemtl needs a material name");
        }
        // The first use of a name gets the next number: "usemtl a", "usemtl b", "usemtl a" give 0,
        // 1, 0.
        const std::string name = joined(words, 1);
        const auto [it, added] = nameIndex_.try_emplace(name, usedNames_.size());
        if (added) {
            usedNames_.push_back(name);
        }
        currentMaterial_ = static_cast<std::uint32_t>(it->second);
    }

    // The whole rest of the line names one file (names may hold blanks); when no
    // such file exists, each word names one.
    void materialLibrary(const std::vector<Word>& words) {
        if (words.size() < 2) {
            fail(words[0].line, "mtllib needs a file name");
        }
        std::string why;
        const std::string whole = joined(words, 1);
        // The loader returns the library's text, or nothing with a reason written into why.
        if (std::optional<std::string> text = loadLibrary_(whole, why)) {
            useLibrary(words[0].line, whole, *text);
            return;
        }
        // Word by word is tried only when there are several words. Each word is loaded, or warned
        // about, on its own.
        if (words.size() > 2) {
            for (std::size_t i = 1; i < words.size(); ++i) {
                const std::string name(words[i].text);
                std::string alsoWhy;
                if (std::optional<std::string> text = loadLibrary_(name, alsoWhy)) {
                    useLibrary(words[0].line, name, *text);
                } else {
                    missingLibrary(words[0].line, name, alsoWhy);
                }
            }
            return;
        }
        missingLibrary(words[0].line, whole, why);
    }

    // A broken library costs its materials, not the model: its faces get the
    // default material, as with a missing library.
    void useLibrary(std::uint64_t line, const std::string& name, const std::string& text) {
        // The library is read into a copy, so a library that throws partway leaves the materials
        // of earlier libraries as they were. A name the new library defines again replaces the
        // earlier material.
        std::vector<MeshMaterial> materials = libraryMaterials_;
        try {
            readMtl(text, name, materials, warnings_);
            libraryMaterials_ = std::move(materials);
        } catch (const ModelError& error) {
            warnings_.add(fileName_, ModelPlace::line(line),
                          "the material library " + name +
                              " is not used: " + std::string(error.what()));
        }
    }

    void missingLibrary(std::uint64_t line, const std::string& name, const std::string& why) {
        warnings_.add(fileName_, ModelPlace::line(line),
                      "cannot read the material library " + name + " (" + why +
                          "); its materials are replaced by the default material");
    }

    void checkIndices() const {
        const std::uint64_t count = mesh_.positions.size();
        // Returns early when there is no too-large index and every positive index is below the
        // vertex count.
        if (tooLarge_.empty() && (mesh_.indices.empty() || largestIndex_ < count)) {
            return; // no index to look for
        }
        const auto outOfRange = [&](std::int64_t index, std::uint64_t line) {
            fail(line, "face index " + std::to_string(index) + " out of range (the file has " +
                           std::to_string(count) + " vertices)");
        };
        // Only faces on lines before the first too-large index are scanned, so the error reported
        // is the one earliest in the file. A face's place value is its line.
        std::uint64_t firstLine = std::numeric_limits<std::uint64_t>::max();
        std::int64_t firstIndex = 0;
        if (!tooLarge_.empty()) {
            firstIndex = tooLarge_.front().index;
            firstLine = tooLarge_.front().line;
        }
        for (const MeshFace& f : mesh_.faces) {
            // Faces are stored in file order, so the scan can stop at the first face on or after
            // that line.
            if (f.place.value >= firstLine) {
                break;
            }
            for (std::uint32_t k = 0; k < f.count; ++k) {
                const std::uint32_t index = mesh_.indices[f.firstIndex + k];
                // The marker left by faceIndex() for a too-large index is skipped here, because
                // that index is reported below.
                if (index >= count && index != std::numeric_limits<std::uint32_t>::max()) {
                    outOfRange(std::int64_t{index} + 1, f.place.value);
                }
            }
        }
        if (!tooLarge_.empty()) {
            // No earlier face had an index out of range, so the too-large index itself is
            // reported.
            outOfRange(firstIndex, firstLine);
        }
    }

    // Faces name materials by the order of first use; this maps them to the
    // libraries' materials, an unknown name to the default.
    void resolveMaterials() {
        if (usedNames_.empty()) {
            return; // every face has the default material
        }
        // resolved maps each use-order number to a position in mesh_.materials. Only materials
        // that faces use are copied, in order of first use, and a name that no library defines
        // keeps the default.
        std::vector<std::uint32_t> resolved(usedNames_.size(), DEFAULT_MATERIAL);
        std::vector<std::string> unknown;
        for (std::size_t i = 0; i < usedNames_.size(); ++i) {
            const auto it =
                std::find_if(libraryMaterials_.begin(), libraryMaterials_.end(),
                             [&](const MeshMaterial& m) { return m.name == usedNames_[i]; });
            if (it == libraryMaterials_.end()) {
                unknown.push_back(usedNames_[i]);
                continue;
            }
            resolved[i] = static_cast<std::uint32_t>(mesh_.materials.size());
            mesh_.materials.push_back(*it);
        }
        for (MeshFace& f : mesh_.faces) {
            // Faces that come before any usemtl keep DEFAULT_MATERIAL, which is not a use-order
            // number.
            if (f.material != DEFAULT_MATERIAL) {
                f.material = resolved[f.material];
            }
        }
        if (!unknown.empty()) {
            warnings_.add(fileName_, {},
                          "unknown material " + list(unknown) +
                              ": those faces get the default material");
        }
    }

    static void note(std::vector<std::string>& names, const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }

    static std::string list(const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) {
            text += (text.empty() ? "" : ", ") + name;
        }
        return text;
    }

    // A positive face index beyond uint32_t, with its line, kept to be reported once the whole
    // file has been read.
    struct LargeIndex {
        std::int64_t index;
        std::uint64_t line;
    };

    std::string_view fileName_;
    const MaterialLibraryLoader& loadLibrary_;
    ModelWarnings& warnings_;
    Mesh mesh_;
    std::vector<MeshMaterial> libraryMaterials_;
    std::vector<std::string> usedNames_;
    std::unordered_map<std::string, std::size_t> nameIndex_;
    std::uint32_t currentMaterial_ = DEFAULT_MATERIAL;
    std::vector<std::string> ignored_;
    std::vector<Word> vertexColours_;
    std::vector<LargeIndex> tooLarge_;
    std::uint32_t largestIndex_ = 0; // of the positive indices, 0-based, but for tooLarge_
};

} // namespace

// One test per byte and no branch, so that the compiler can make it vector code.
void ObjStatementCounter::count(std::string_view text) {
    // Counts the lines that start with "v" or "f" followed by a blank or a tab. counted_ and
    // firstLineCounted_ let a later call on a longer text go on from where this call stopped.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const auto startsWith = [&](std::size_t line, unsigned char keyword) {
        return static_cast<unsigned>(bytes[line] == keyword) &
               static_cast<unsigned>(bytes[line + 1] == ' ' || bytes[line + 1] == '\t');
    };
    // The first line has no newline before it, so it is counted on its own, after any byte order
    // mark.
    if (!firstLineCounted_) {
        constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
        const std::size_t first = text.starts_with(BYTE_ORDER_MARK) ? 3 : 0;
        // Part of a byte order mark may be all that was read yet.
        if (size < first + 2 || BYTE_ORDER_MARK.starts_with(text)) {
            return;
        }
        vertices_ += startsWith(first, 'v');
        faces_ += startsWith(first, 'f');
        firstLineCounted_ = true;
    }
    // Blocks short enough for 8-bit sums (a line takes at least three bytes),
    // which the vector code adds without widening them.
    constexpr std::size_t BLOCK = 512;
    // The loop stops at size - 2, so startsWith(i + 1) reads at most byte i + 2, which is always
    // within the text.
    for (std::size_t block = counted_; block + 2 < size; block += BLOCK) {
        const std::size_t last = std::min(size - 2, block + BLOCK);
        // A 512-byte block holds at most about 170 line starts, which fits into 8 bits.
        std::uint8_t vertices = 0;
        std::uint8_t faces = 0;
        for (std::size_t i = block; i < last; ++i) {
            const unsigned lineEnd = bytes[i] == '\n';
            vertices = static_cast<std::uint8_t>(vertices + (lineEnd & startsWith(i + 1, 'v')));
            faces = static_cast<std::uint8_t>(faces + (lineEnd & startsWith(i + 1, 'f')));
        }
        vertices_ += vertices;
        faces_ += faces;
        // A later call starts again from last, so no byte is counted twice.
        counted_ = last;
    }
}

std::string_view checkedText(std::string_view text, std::string_view fileName) {
    // A UTF-16 byte order mark, or a zero byte within the first 4096 bytes, rejects the text.
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
        text.substr(0, 4096).find('\0') != std::string_view::npos) {
        throw ModelError(fileName, {},
                         "the file is UTF-16 (or binary) text; save it as UTF-8 or ASCII");
    }
    if (text.starts_with("\xEF\xBB\xBF")) {
        // The UTF-8 byte order mark is removed so that the first keyword is read as written.
        text.remove_prefix(3);
    }
    return text;
}

Mesh readObj(std::string_view text, std::string_view fileName,
             const MaterialLibraryLoader& loadLibrary, ModelWarnings& warnings,
             const ReadProgress& progress, ObjStatementCounter counted) {
    const std::string_view body = checkedText(text, fileName);
    TextStatements statements(body);
    ObjReader reader(fileName, loadLibrary, warnings);
    // The counter may already hold counts for the start of this same text, because it is passed by
    // value with its counted_ position. It goes on from there over the whole text, byte order mark
    // included.
    counted.count(text);
    reader.expect(counted, body.size());
    std::vector<Word> words;
    std::size_t nextReport = PROGRESS_STEP;
    for (;;) {
        // The fast path is tried on each line first. When it returns 0, next() reads the same line
        // again as words, from its start.
        if (const std::size_t plain = reader.plainLine(statements.ahead(), statements.line())) {
            statements.skipLine(plain);
        } else if (statements.next(words)) {
            reader.statement(words);
        } else {
            break;
        }
        // Progress is reported at most once per step, as the position within the body and the
        // body's size.
        if (progress && statements.position() >= nextReport) {
            progress(statements.position(), body.size());
            nextReport = statements.position() + PROGRESS_STEP;
        }
    }
    // finish() may still throw, for a face index beyond the vertices the whole file defines.
    return reader.finish();
}

} // namespace rt
