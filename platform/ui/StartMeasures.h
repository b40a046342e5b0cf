#pragma once
// What a start measured before its first screen was out, kept in a file for the next start: the
// advances of each text shaped and the metrics of each face, with what measured them (the
// program, the text engine's library and each font file, as the file system tells them apart).
// A next start that measures the same texts with the same program, engine and fonts reads them
// here instead of loading the engine. Used by the text layout only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A file as the file system tells it apart: replaced, rewritten or touched, it differs.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0, modifiedNs = 0, changedNs = 0;
    static std::optional<FileIdentity> of(const std::filesystem::path& path);  // follows links
    bool operator==(const FileIdentity&) const = default;
};

struct FaceMetrics {
    double upem = 1000;
    double ascender = 0, descender = 0, height = 0;  // font units
    bool operator==(const FaceMetrics&) const = default;
};

struct StartMeasures {
    struct Face {
        std::string path;
        int index = 0;
        FileIdentity file;
        std::optional<FaceMetrics> metrics;  // a fallback face may never have been opened
    };
    // One text shaped in a font: its primary and fallback faces (indexes into faces).
    struct Text {
        std::uint32_t primary = 0, fallback = 0;
        bool syntheticBold = false;
        double size = 0;
        std::string text;
        std::vector<double> advances;  // points, one per code point
    };
    FileIdentity program;
    std::string engine;  // the text engine's library file
    FileIdentity engineFile;
    std::vector<Face> faces;
    std::vector<Text> texts;

    std::string bytes() const;
    // Nothing unless the bytes are one whole file of this kind, every index within bounds.
    static std::optional<StartMeasures> read(std::string_view bytes);
    // Whether this program, the engine's file and every face's file are those that measured.
    bool stillHolds(const FileIdentity& thisProgram) const;
};

}  // namespace ui
