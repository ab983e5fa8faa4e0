#pragma once

#include <QString>

// Font files of the subtitle renderer, by a subtitle's font_id. The program's
// own folder "/Preview/font" is searched first (the build lays free fonts
// there under the names the boxes' subtitles use); a name missing there
// falls back to an installed free font of the same style.
enum class SubtitleFontStyle { Sans, Kai, Hei, Song };

struct SubtitleFontEntry
{
    int fontId;
    const char *fileName; // below "/Preview/font/"
    SubtitleFontStyle style;
};

// The table itself, one row per font_id 0..6; any other id uses row 0.
const SubtitleFontEntry &subtitleFontEntry(int fontId);

// "/Preview/font/<name>" below the program folder, as the box lists it.
QString subtitleFontProgramPath(int fontId);

// The file to open: the program's own file when present, else the first
// installed free font of the same style, else the program path (which the
// renderer then cannot load, and it draws with the default font).
QString subtitleFontFile(int fontId);

// The family of a font file, registered with the application the first time
// the file is asked for and remembered for the rest of the run. Empty when
// the file holds no usable font. GUI thread only.
QString subtitleFontFamily(const QString &fontFile);
