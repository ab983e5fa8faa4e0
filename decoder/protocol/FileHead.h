#pragma once

#include <QByteArray>
#include <QtGlobal>

// The 88-byte head a decoder box expects before each file on its upload
// port (TCP 9720), all numbers little-endian:
//   0 version (0)  4 type  8 reserved (0)  12 length  16 result (0)
//   20 name, 64 bytes NUL-padded  84 size
// The box reads the name and size, then exactly size bytes of file; it
// answers nothing.
struct FileHead
{
    quint32 version = 0;
    quint32 type = 0;
    quint32 reserved = 0;
    quint32 length = 0; // 68 + size, or 68 alone (FileHeadLength)
    quint32 result = 0;
    QByteArray name;    // at most kFileHeadNameMax bytes, no NUL
    quint32 size = 0;
};

constexpr int kFileHeadBytes = 88;
constexpr int kFileHeadNameBytes = 64;
constexpr int kFileHeadNameMax = kFileHeadNameBytes - 1;
// The head's bytes after its first 20: name (64) and size (4).
constexpr quint32 kFileHeadTail = 68;
constexpr quint16 kUploadPort = 9720;

constexpr quint32 kFileTypeSubtitleBitmap = 0x6802; // "osd.bmp"
constexpr quint32 kFileTypeBackground = 0x6804;     // "logo.jpg"

// What the head's length word counts. Subtitle bitmaps announce the bytes
// after the head's first 20 including the file (68 + size); background
// pictures announce only the head's own tail (68). The box reads the file by
// the size word either way.
enum class FileHeadLength { TailAndFile, TailOnly };

// The head of one file upload. False when the name does not fit or the size
// cannot be expressed in the head's 32-bit fields.
bool makeFileHead(quint32 type, const QByteArray &remoteName, qint64 fileSize, FileHead &head,
                  FileHeadLength lengthForm = FileHeadLength::TailAndFile);

// The head's 88 bytes; a longer name is cut to kFileHeadNameMax bytes.
QByteArray buildFileHead(const FileHead &head);

// Reads a head from the first 88 bytes; false when fewer are there. The name
// ends at its first NUL (or after 64 bytes).
bool parseFileHead(const QByteArray &bytes, FileHead &head);
