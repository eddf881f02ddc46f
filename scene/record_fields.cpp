// The loader's record reader with a sink that notes each number's place, the
// record table's names for it, and the filler hints.
#include "scene/record_fields.h"

#include <algorithm>
#include <array>
#include <istream>
#include <streambuf>

#include "scene/record_reader.h"
#include "scene/text_reader.h"

namespace rt {

namespace {

// The text as a stream, without a copy.
class ViewBuffer : public std::streambuf {
public:
    explicit ViewBuffer(std::string_view text) {
        char* first = const_cast<char*>(text.data()); // read only: no put area is set
        setg(first, first, first + text.size());
    }
};

// Notes every number that the reader read successfully.
class FieldNotes {
public:
    static constexpr bool NOTES_FIELDS = true;

    explicit FieldNotes(std::vector<FieldSpan>& fields) : fields_(fields) {}

    void beginRecord(RecordKind kind) {
        kind_ = kind;
        ordinal_ = ++seen_[static_cast<std::size_t>(kind)];
    }

    void number(std::int64_t start, std::int64_t end, std::uint32_t field, std::uint32_t vertex) {
        fields_.push_back({start, end, kind_, ordinal_, field, vertex});
    }

private:
    std::vector<FieldSpan>& fields_;
    RecordKind kind_ = RecordKind::Comment;
    std::size_t ordinal_ = 0;
    std::array<std::size_t, RECORD_KIND_COUNT> seen_{};
};

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a number, as a writer means one, starts at `at`: a digit, or a sign
// or point followed by one ("-0.5", ".5", "-.5").
bool numberStartsAt(std::string_view text, std::size_t at) {
    const auto digitAt = [&](std::size_t i) { return i < text.size() && isDigit(text[i]); };
    const char c = text[at];
    if (isDigit(c)) {
        return true;
    }
    if (c == '.') {
        return digitAt(at + 1);
    }
    if (c == '+' || c == '-') {
        return digitAt(at + 1) || (at + 1 < text.size() && text[at + 1] == '.' && digitAt(at + 2));
    }
    return false;
}

// How far past its letters a record's filler reaches.
constexpr int LONGEST_FILLER_LOOKED_AT = 64;

// The non-blank characters from `from` up to the first that starts a number;
// -1 when none starts within reach.
int nonBlanksBeforeNumber(std::string_view text, std::size_t from) {
    int count = 0;
    for (std::size_t at = from; at < text.size() && count <= LONGEST_FILLER_LOOKED_AT; ++at) {
        if (isBlank(text[at])) {
            continue;
        }
        if (numberStartsAt(text, at)) {
            return count;
        }
        ++count;
    }
    return -1;
}

// The offset just past the record's letters: the letter, and for the
// two-letter records the next non-blank character.
std::size_t afterLetters(std::string_view text, const RecordPlace& record) {
    std::size_t at = static_cast<std::size_t>(record.startOffset) + 1;
    if (recordLayout(record.kind).letters[1] != '\0') {
        while (at < text.size() && isBlank(text[at])) {
            ++at;
        }
        ++at;
    }
    return std::min(at, text.size());
}

std::string fillerHint(RecordKind kind) {
    const RecordLayout& layout = recordLayout(kind);
    const int count = firstNumberAfter(kind);
    return std::string("the first number of ") + layout.noun + " follows " + std::to_string(count) +
           (count == 1 ? " character" : " characters") + " after " + layout.letters;
}

} // namespace

SceneTextReading readSceneText(std::string_view text, Scene& scene) {
    SceneTextReading reading;
    ViewBuffer buffer(text);
    std::istream input(&buffer);
    TextReader tokens(input);
    FieldNotes notes(reading.fields);
    reading.report = record_reader::readRecords(input, tokens, scene, notes);
    reading.hints = fillerHints(text, reading.report.records);
    return reading;
}

const FieldSpan* fieldAt(const std::vector<FieldSpan>& fields, std::int64_t offset) {
    const auto after = std::upper_bound(
        fields.begin(), fields.end(), offset,
        [](std::int64_t at, const FieldSpan& span) { return at < span.startOffset; });
    if (after == fields.begin()) {
        return nullptr;
    }
    const FieldSpan& span = *(after - 1);
    return offset < span.endOffset ? &span : nullptr;
}

std::string describeField(const FieldSpan& span) {
    const RecordLayout& layout = recordLayout(span.kind);
    std::string text = layout.name;
    if (isObjectRecord(span.kind) || span.kind == RecordKind::Light) {
        text += ' ' + std::to_string(span.recordOrdinal);
    }
    const std::span<const RecordField> fields = recordFields(span.kind);
    if (span.field >= fields.size()) {
        return text;
    }
    const RecordField& field = fields[span.field];
    if (field.inVertex) {
        text += ", vertex " + std::to_string(span.vertex);
    }
    if (field.inMaterial) {
        text += ", material";
    }
    text += ": ";
    if (*field.part == '\0') {
        return text + field.component;
    }
    text += field.part;
    if (*field.component != '\0') {
        text += std::string(", ") + field.component;
    }
    return text;
}

std::vector<LoadWarning> fillerHints(std::string_view text,
                                     const std::vector<RecordPlace>& records) {
    std::vector<LoadWarning> hints;
    for (const RecordPlace& record : records) {
        if (record.kind == RecordKind::Comment || record.startOffset < 0 ||
            static_cast<std::size_t>(record.startOffset) >= text.size()) {
            continue;
        }
        const int written = nonBlanksBeforeNumber(text, afterLetters(text, record));
        if (written >= 0 && written != firstNumberAfter(record.kind)) {
            hints.push_back({record.line, record.column, fillerHint(record.kind)});
        }
    }
    return hints;
}

} // namespace rt
