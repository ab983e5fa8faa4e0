/*
 * Makes, writes and reads the fixed-size head that precedes an uploaded file. makeFileHead checks
 * the values and fills the struct, buildFileHead lays it out as bytes, and parseFileHead reverses
 * that.
 */
#include "decoder/protocol/FileHead.h"

#include "core/FrameReader.h"

#include <QtEndian>

bool makeFileHead(quint32 type, const QByteArray &remoteName, qint64 fileSize, FileHead &head,
                  FileHeadLength lengthForm)
{
    if (remoteName.isEmpty() || remoteName.size() > kFileHeadNameMax || remoteName.contains('\0'))
        return false;
    // Room for the tail is kept so that the sum in the length word cannot wrap: the largest size
    // accepted is 4294967295 - 68 = 4294967227, in either length form.
    if (fileSize < 0 || fileSize > qint64(0xffffffffu) - kFileHeadTail)
        return false;
    head = FileHead();
    head.type = type;
    // A 1000-byte file gives 68 with TailOnly, otherwise 1068.
    head.length = lengthForm == FileHeadLength::TailOnly ? kFileHeadTail : quint32(fileSize) + kFileHeadTail;
    head.name = remoteName;
    head.size = quint32(fileSize);
    return true;
}

QByteArray buildFileHead(const FileHead &head)
{
    QByteArray out(kFileHeadBytes, '\0');
    uchar *p = reinterpret_cast<uchar *>(out.data());
    qToLittleEndian<quint32>(head.version, p + 0);
    qToLittleEndian<quint32>(head.type, p + 4);
    qToLittleEndian<quint32>(head.reserved, p + 8);
    qToLittleEndian<quint32>(head.length, p + 12);
    qToLittleEndian<quint32>(head.result, p + 16);
    // Cutting to 63 bytes leaves byte 83 zero, so the name stays terminated.
    const QByteArray name = head.name.left(kFileHeadNameMax);
    memcpy(p + 20, name.constData(), size_t(name.size()));
    qToLittleEndian<quint32>(head.size, p + 84);
    return out;
}

bool parseFileHead(const QByteArray &bytes, FileHead &head)
{
    FrameReader r(bytes);
    FileHead h;
    if (!r.u32le(h.version) || !r.u32le(h.type) || !r.u32le(h.reserved) || !r.u32le(h.length)
        || !r.u32le(h.result) || !r.cString(kFileHeadNameBytes, h.name) || !r.u32le(h.size))
        return false;
    head = h;
    return true;
}
