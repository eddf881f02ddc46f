// The MTL reader. Kd, Ks, Ns, Ni and Tf have counterparts in the scene's
// material; every other statement is named once in a warning as ignored.
#include <algorithm>
#include <string>

#include "models/model_numbers.h"
#include "models/obj_reader.h"
#include "models/text_statements.h"

namespace rt {

namespace {

// Builds a material with only its name set, so every other field keeps MeshMaterial's defaults; a
// repeated newmtl therefore starts that material again from those defaults.
MeshMaterial namedMaterial(const std::string& name) {
    MeshMaterial m;
    m.name = name;
    return m;
}

// Feeds one statement at a time into the caller's material list. current_ is the position of the
// material that the last newmtl chose, and ignored_ gathers unmatched keywords for one warning
// after the whole file.
class MtlReader {
public:
    MtlReader(std::string_view fileName, std::vector<MeshMaterial>& materials)
        : fileName_(fileName), materials_(materials) {}

    void statement(const std::vector<Word>& words) {
        const std::string_view keyword = words[0].text;
        if (keyword == "newmtl") {
            newMaterial(words);
        } else if (keyword == "Kd" || keyword == "Ks" || keyword == "Tf") {
            // The form is kept with its keyword, as in "Ks xyz", and the material is left
            // unchanged.
            if (isSpectral(words)) {
                ignore(std::string(keyword) + " " + std::string(words[1].text));
                return;
            }
            const Vector3 value = colour(words);
            MeshMaterial& m = current(words[0]);
            if (keyword == "Kd") {
                m.colour = value;
            } else if (keyword == "Ks") {
                // Ks becomes one number, the mean of its channels: "Ks 0.2 0.4 0.6" gives 0.4, and
                // a grey "Ks 0.5" gives 0.5.
                m.reflectivity = (value.x + value.y + value.z) / 3.0;
            } else {
                m.attenuation = value;
            }
        } else if (keyword == "Ns") {
            current(words[0]).shininess = single(words);
        } else if (keyword == "Ni") {
            const double index = single(words);
            // The index is stored squared: "Ni 1.5" stores 2.25.
            current(words[0]).permittivity = index * index;
        } else {
            ignore(keyword);
        }
    }

    void reportIgnored(ModelWarnings& warnings) const {
        if (ignored_.empty()) {
            return;
        }
        std::string list;
        for (const std::string& keyword : ignored_) {
            // Keywords are joined by ", " in the order they were first seen, for example "map_Kd,
            // illum".
            list += (list.empty() ? "" : ", ") + keyword;
        }
        // No place is given, because one warning covers every line of the file.
        warnings.add(fileName_, {}, "ignored (no counterpart in the scene's material): " + list);
    }

private:
    void newMaterial(const std::vector<Word>& words) {
        if (words.size() < 2) {
            throw ModelError(fileName_, ModelPlace::line(words[0].line),
                             "newmtl needs a material name");
        }
        // The words after newmtl are joined again by single spaces, so a name may hold blanks.
        std::string name(words[1].text);
        for (std::size_t i = 2; i < words.size(); ++i) {
            name += ' ';
            name += words[i].text;
        }
        // If the name is already in the list, possibly from an earlier library that shares this
        // vector, it is reset and made current rather than added twice. Later statements then
        // overwrite it, and each name appears at most once.
        const auto same = std::find_if(materials_.begin(), materials_.end(),
                                       [&](const MeshMaterial& m) { return m.name == name; });
        if (same != materials_.end()) {
            *same = namedMaterial(name);
            current_ = static_cast<std::size_t>(same - materials_.begin());
        } else {
            current_ = materials_.size();
            materials_.push_back(namedMaterial(name));
        }
    }

    // A colour or number statement needs a material to act on, so one that comes before any newmtl
    // throws.
    MeshMaterial& current(const Word& keyword) {
        if (current_ == NONE) {
            throw ModelError(fileName_, ModelPlace::line(keyword.line),
                             std::string(keyword.text) + " before the first newmtl");
        }
        return materials_[current_];
    }

    double number(const Word& word) const {
        // Any text that parseDecimal refuses is reported as not being a finite number.
        const std::optional<double> value = parseDecimal(word.text);
        if (!value) {
            throw ModelError(fileName_, ModelPlace::line(word.line),
                             "expected a finite number, found '" + std::string(word.text) + "'");
        }
        return *value;
    }

    double single(const std::vector<Word>& words) const {
        if (words.size() < 2) {
            throw ModelError(fileName_, ModelPlace::line(words[0].line),
                             std::string(words[0].text) + " needs a number");
        }
        return number(words[1]);
    }

    // The "spectral" and "xyz" forms of a colour have no counterpart here.
    static bool isSpectral(const std::vector<Word>& words) {
        return words.size() >= 2 && (words[1].text == "spectral" || words[1].text == "xyz");
    }

    // One number is a grey; three are red, green and blue.
    Vector3 colour(const std::vector<Word>& words) const {
        // A size of 2 means exactly one number after the keyword, which is used for all three
        // channels.
        if (words.size() == 2) {
            const double grey = number(words[1]);
            return {grey, grey, grey};
        }
        if (words.size() != 4) {
            throw ModelError(fileName_, ModelPlace::line(words[0].line),
                             std::string(words[0].text) + " needs one or three numbers");
        }
        // Every other count, such as two numbers or none, has already thrown above.
        return {number(words[1]), number(words[2]), number(words[3])};
    }

    void ignore(std::string_view keyword) {
        // The linear search keeps each keyword once, in the order it was first seen.
        if (std::find(ignored_.begin(), ignored_.end(), keyword) == ignored_.end()) {
            ignored_.emplace_back(keyword);
        }
    }

    // SIZE_MAX means that no newmtl has been read yet; it can never be a position in the list.
    static constexpr std::size_t NONE = SIZE_MAX;
    std::string_view fileName_;
    std::vector<MeshMaterial>& materials_;
    std::size_t current_ = NONE;
    std::vector<std::string> ignored_;
};

} // namespace

void readMtl(std::string_view text, std::string_view fileName, std::vector<MeshMaterial>& materials,
             ModelWarnings& warnings) {
    // checkedText rejects UTF-16 or binary text and strips a UTF-8 byte order mark before the text
    // is split into statements.
    TextStatements statements(checkedText(text, fileName));
    MtlReader reader(fileName, materials);
    std::vector<Word> words;
    // Each call fills words with one statement. A ModelError thrown from a statement stops the
    // read, and the materials added so far stay in the vector.
    while (statements.next(words)) {
        reader.statement(words);
    }
    // The warning is added only after the last statement, so each ignored keyword is named once.
    reader.reportIgnored(warnings);
}

} // namespace rt
