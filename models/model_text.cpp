// An imported model's scene text straight from its mesh: each vertex's text made
// once, the faces' records made in chunks on several threads, written in order.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "models/model_import.h"
#include "scene/record_layout.h"

namespace rt {

namespace {

constexpr std::size_t CHUNK_FACES = 8192;
// Fewer vertices than this are written on one thread.
constexpr std::size_t PARALLEL_VERTICES = 1 << 14;
// Vertex texts are copied in blocks of this many bytes; each text made here has
// as many readable bytes after it.
constexpr std::size_t COPY_BLOCK = 16;

// Copies `text` a block at a time, so that a short copy is a few moves rather
// than a call: reads and writes up to COPY_BLOCK - 1 bytes beyond its end.
char* copyInBlocks(char* out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); i += COPY_BLOCK) {
        std::memcpy(out + i, text.data() + i, COPY_BLOCK);
    }
    return out + text.size();
}

// Views of the texts that end at `ends` in `text`, taken once it no longer moves
// (the padding that block copies read past the last one is added first).
template <typename Views>
void takeViews(std::string& text, std::span<const std::size_t> ends, Views& views) {
    text.append(COPY_BLOCK, ' ');
    std::size_t start = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        views[i] = std::string_view(text).substr(start, ends[i] - start);
        start = ends[i];
    }
}

// A chunk's records. Its bytes are written in place and only grow, so that a
// buffer used again is neither filled with zeros nor searched for room again.
class ChunkText {
public:
    void clear() { used_ = 0; }

    // Room for `bytes` more at the end of the text.
    char* room(std::size_t bytes) {
        if (used_ + bytes > bytes_.size()) {
            bytes_.resize(std::max(2 * bytes_.size(), used_ + bytes));
        }
        return bytes_.data() + used_;
    }

    // The text now ends at `end`, within the room asked for.
    void grewTo(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.data()); }

    std::string_view text() const { return {bytes_.data(), used_}; }

private:
    std::string bytes_;
    std::size_t used_ = 0;
};

// Each vertex's text in the scene's axes, as every record writes a vector.
class VertexTexts {
public:
    VertexTexts(const Mesh& mesh, UpAxis up, unsigned threads) {
        const std::size_t count = mesh.positions.size();
        const unsigned parts = count < PARALLEL_VERTICES ? 1 : threads;
        parts_.resize(parts);
        views_.resize(count);
        runParts(parts, [&](unsigned part) {
            make(mesh, up, partStart(count, part, parts), partStart(count, part + 1, parts),
                 parts_[part]);
        });
    }

    std::string_view operator[](std::uint32_t vertex) const { return views_[vertex]; }

private:
    void make(const Mesh& mesh, UpAxis up, std::size_t first, std::size_t last, std::string& text) {
        text.reserve((last - first) * 48);
        std::vector<std::size_t> ends;
        ends.reserve(last - first);
        for (std::size_t i = first; i < last; ++i) {
            SceneWriter::appendVectorText(text, upright(mesh.positions[i], up));
            ends.push_back(text.size());
        }
        std::span<std::string_view> views(views_.begin() + static_cast<std::ptrdiff_t>(first),
                                          last - first);
        takeViews(text, ends, views);
    }

    std::vector<std::string> parts_;
    std::vector<std::string_view> views_;
};

bool sameBits(const Material& a, const Material& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Makes the records of runs of faces. Only reads what it was given, so that
// several threads can use one.
class RecordMaker {
public:
    RecordMaker(const PreparedModel& model, const ImportOptions& options, unsigned threads)
        : mesh_(model.mesh), wholeFaces_(model.wholeFaces), options_(options),
          vertices_(model.mesh, options.up, threads) {
        const Mesh& mesh = model.mesh;
        for (const MeshMaterial& m : mesh.materials) {
            materials_.push_back(resolveMaterial(m, options.material));
        }
        materials_.push_back(options.material); // the default, last
        for (const Material& m : materials_) {
            materialTexts_.emplace_back();
            SceneWriter::appendMaterialText(materialTexts_.back(), m);
        }
    }

    // The records of faces [first, last), in place of what `text` held. A face
    // kept as it is needs no cutting again: its record is its vertices' texts.
    void make(std::size_t first, std::size_t last, ChunkText& text) const {
        text.clear();
        ColourCache colours;
        std::vector<std::string_view> corners;
        for (std::size_t f = first; f < last;) {
            if (wholeFaces_[f] == 0) {
                const std::size_t cutEnd = static_cast<std::size_t>(
                    std::find(wholeFaces_.begin() + static_cast<std::ptrdiff_t>(f),
                              wholeFaces_.begin() + static_cast<std::ptrdiff_t>(last), 1) -
                    wholeFaces_.begin());
                makeCut(f, cutEnd, text, colours);
                f = cutEnd;
                continue;
            }
            const MeshFace& face = mesh_.faces[f];
            corners.resize(face.count);
            for (std::uint32_t k = 0; k < face.count; ++k) {
                corners[k] = vertices_[mesh_.indices[face.firstIndex + k]];
            }
            appendRecord(text, corners, materialText(face, static_cast<std::uint32_t>(f), colours));
            ++f;
        }
    }

    // Whether every number the records hold can be written.
    bool writable() const {
        const auto finite = [](const Material& m) {
            return isFinite(m.colour) && isFinite(m.attenuation) && std::isfinite(m.reflectivity) &&
                   std::isfinite(m.shininess) && std::isfinite(m.permittivity) &&
                   std::isfinite(m.permeability);
        };
        return std::all_of(materials_.begin(), materials_.end(), finite) &&
               std::all_of(mesh_.positions.begin(), mesh_.positions.end(),
                           [](Vector3 v) { return isFinite(v); }) &&
               std::all_of(mesh_.faceColours.begin(), mesh_.faceColours.end(),
                           [](Vector3 v) { return isFinite(v); });
    }

private:
    // The record SceneWriter::appendPolygonRecord makes of these texts.
    static void appendRecord(ChunkText& text, std::span<const std::string_view> corners,
                             std::string_view material) {
        constexpr std::string_view WORD = recordWord(RecordKind::Polygon);
        constexpr std::size_t COUNT_DIGITS = 20;
        std::size_t bytes = WORD.size() + COUNT_DIGITS + material.size() + 1 + COPY_BLOCK;
        for (const std::string_view corner : corners) {
            bytes += 1 + corner.size();
        }
        char* out = text.room(bytes);
        out = std::copy(WORD.begin(), WORD.end(), out);
        out = std::to_chars(out, out + COUNT_DIGITS, corners.size()).ptr;
        for (const std::string_view corner : corners) {
            *out++ = ' ';
            out = copyInBlocks(out, corner);
        }
        out = std::copy(material.begin(), material.end(), out);
        *out++ = '\n';
        text.grewTo(out);
    }

    // Faces coloured per vertex repeat few colours in a row: the texts of recent
    // coloured materials are kept.
    struct ColourCache {
        static constexpr std::size_t SIZE = 256; // a power of two
        struct Entry {
            Material material;
            std::string text;
            bool used = false;
        };
        std::vector<Entry> entries = std::vector<Entry>(SIZE);

        static std::size_t slotOf(Vector3 colour, std::uint32_t material) {
            std::uint64_t words[3];
            std::memcpy(words, &colour, sizeof words);
            const std::uint64_t mixed =
                (words[0] * 0x9E3779B97F4A7C15ULL) ^ (words[1] * 0xC2B2AE3D27D4EB4FULL) ^
                (words[2] * 0x165667B19E3779F9ULL) ^ (material * 0xD6E8FEB86659FD93ULL);
            return static_cast<std::size_t>(mixed >> 56) & (SIZE - 1);
        }
    };

    // The pieces of faces [first, last), none kept as it is; dropped faces give none.
    void makeCut(std::size_t first, std::size_t last, ChunkText& text, ColourCache& colours) const {
        std::string cornerText;
        std::vector<std::size_t> cornerEnds;
        std::vector<std::string_view> corners;
        cutFaces(mesh_, options_.up, first, last,
                 [&](std::span<const Vector3> polygon, std::uint32_t faceIndex) {
                     cornerText.clear();
                     cornerEnds.clear();
                     for (const Vector3& corner : polygon) {
                         SceneWriter::appendVectorText(cornerText, corner);
                         cornerEnds.push_back(cornerText.size());
                     }
                     corners.resize(polygon.size());
                     takeViews(cornerText, cornerEnds, corners);
                     appendRecord(text, corners,
                                  materialText(mesh_.faces[faceIndex], faceIndex, colours));
                 });
    }

    std::size_t materialIndex(const MeshFace& face) const {
        return face.material == DEFAULT_MATERIAL ? materials_.size() - 1 : face.material;
    }

    std::string_view materialText(const MeshFace& face, std::uint32_t faceIndex,
                                  ColourCache& cache) const {
        const std::size_t index = materialIndex(face);
        if (mesh_.faceColours.empty()) {
            return materialTexts_[index];
        }
        Material material = materials_[index];
        material.colour = mesh_.faceColours[faceIndex];
        ColourCache::Entry& entry =
            cache.entries[ColourCache::slotOf(material.colour, static_cast<std::uint32_t>(index))];
        if (!entry.used || !sameBits(entry.material, material)) {
            entry.material = material;
            entry.text.clear();
            SceneWriter::appendMaterialText(entry.text, material);
            entry.used = true;
        }
        return entry.text;
    }

    const Mesh& mesh_;
    const std::vector<std::uint8_t>& wholeFaces_;
    const ImportOptions& options_;
    VertexTexts vertices_;
    std::vector<Material> materials_;
    std::vector<std::string> materialTexts_;
};

// Chunks made by `threads` threads while this one hands the finished ones to the
// writer in order; a few chunks ahead at most, their buffers reused.
class ChunkPipeline {
public:
    ChunkPipeline(const RecordMaker& maker, std::size_t faces, unsigned threads)
        : maker_(maker), faces_(faces), chunks_((faces + CHUNK_FACES - 1) / CHUNK_FACES),
          window_(2 * std::size_t{threads}), slots_(window_), ready_(window_, 0) {
        workers_.reserve(threads); // no allocation once the first thread runs
        for (unsigned t = 0; t < threads; ++t) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break; // fewer threads, or none: then this one makes them all
            }
        }
    }

    ~ChunkPipeline() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

    void writeAll(SceneWriter& writer) {
        if (workers_.empty()) {
            ChunkText text;
            for (std::size_t k = 0; k < chunks_ && writer.error().empty(); ++k) {
                makeChunk(k, text);
                writer.records(text.text());
            }
            return;
        }
        for (std::size_t k = 0; k < chunks_ && writer.error().empty(); ++k) {
            const std::size_t slot = k % window_;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return failure_ || ready_[slot]; });
                if (failure_) {
                    std::rethrow_exception(failure_);
                }
            }
            writer.records(slots_[slot].text()); // the slot is this thread's until given back
            {
                const std::lock_guard lock(mutex_);
                ready_[slot] = 0;
                written_ = k + 1;
            }
            changed_.notify_all();
        }
    }

private:
    void makeChunk(std::size_t k, ChunkText& text) const {
        maker_.make(k * CHUNK_FACES, std::min(faces_, (k + 1) * CHUNK_FACES), text);
    }

    void work() {
        for (;;) {
            std::size_t k = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] {
                    return stop_ || failure_ || next_ >= chunks_ || next_ < written_ + window_;
                });
                if (stop_ || failure_ || next_ >= chunks_) {
                    return;
                }
                k = next_++;
            }
            try {
                makeChunk(k, slots_[k % window_]); // the slot is free: its chunk was written
            } catch (...) {
                const std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                ready_[k % window_] = 1;
            }
            changed_.notify_all();
        }
    }

    const RecordMaker& maker_;
    const std::size_t faces_;
    const std::size_t chunks_;
    const std::size_t window_;
    std::vector<ChunkText> slots_;
    std::vector<char> ready_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;    // the next chunk to make
    std::size_t written_ = 0; // chunks handed to the writer
    bool stop_ = false;
    std::exception_ptr failure_;
};

} // namespace

void writePreparedModel(const PreparedModel& model, const ImportOptions& options,
                        std::string_view sourceName, SceneWriter& writer, unsigned threads) {
    const RecordMaker maker(model, options, threads);
    if (!maker.writable()) {
        // The writer names the number it cannot write, as it does for any scene.
        const ImportedModel imported = importMesh(model.mesh, options, sourceName);
        writeImportedScene(imported, options, sourceName, writer);
        return;
    }
    const ImportSummary& s = model.summary;
    writer.comment("Imported from " + std::string(sourceName) + ": " + std::to_string(s.vertices) +
                   " vertices, " + describe(s) + ".");
    if (!options.objectsOnly) {
        writer.scene(model.frame);
    }
    const std::size_t faces = model.mesh.faces.size();
    ChunkPipeline(maker, faces, threads > 1 && faces > CHUNK_FACES ? threads : 0).writeAll(writer);
}

} // namespace rt
