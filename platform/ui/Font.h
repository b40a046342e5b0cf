#pragma once
// A font: a family name, a point size and a bold flag. Every family the app names ("Helvetica",
// "Arial", the system font) is drawn in the shipped CJK font; names containing "Charis" or
// "Phonetic" use the shipped IPA-capable font. The renderer serves the same files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class Font {
public:
    Font() = default;
    Font(std::string name, double size, bool bold = false) : name_(std::move(name)), size_(size), bold_(bold) {}

    static Font systemFontOfSize(double size) { return Font("System", size, false); }
    static Font boldSystemFontOfSize(double size) { return Font("System", size, true); }
    // A family name; "-Bold" or "Bold" in the name makes it bold ("Helvetica-Bold").
    static Font fontWithName(const std::string& name, double size);
    // The font with IPA symbols for phonetic transcriptions.
    static Font phoneticFontOfSize(double size) { return Font("Charis SIL", size, false); }

    const std::string& name() const { return name_; }
    double size() const { return size_; }
    bool bold() const { return bold_; }
    Font withSize(double size) const { return Font(name_, size, bold_); }

    bool isPhonetic() const;
    // Height of one line of text, and the parts above and below the baseline, in points.
    double lineHeight() const;
    double ascender() const;
    double descender() const;  // negative

    // The font file this font is drawn from (in the bundle's "fonts" folder when it is there)
    // and the face within it; bold is synthesised when the file has no bold face.
    struct FileInfo {
        std::filesystem::path path;
        int faceIndex = 0;
        bool syntheticBold = false;
        std::string family;  // the face's own family name, for the renderer's @font-face
        // The name a browser on this machine finds this very face by among the installed fonts
        // (the same tables as the file measured), for the page's local(); empty where the page
        // must load the served file.
        std::string localName;
    };
    FileInfo fileInfo() const;
    // A font file's bytes, read once and shared by the text layout and the renderer that serves
    // the file; they stay for the life of the process. Nothing when the file cannot be read.
    static std::optional<std::string_view> fileBytes(const std::filesystem::path& path);

    bool operator==(const Font& o) const = default;

private:
    std::string name_ = "System";
    double size_ = 17;
    bool bold_ = false;
};

}  // namespace ui
