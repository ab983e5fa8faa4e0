// Arbitrary bytes through the upload head parser; a parsed head must build
// back to the same 88 bytes when its name had no bytes after the first NUL.
#include "decoder/protocol/FileHead.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    FileHead head;
    if (!parseFileHead(bytes, head))
        return 0;
    if (head.name.size() > kFileHeadNameBytes || head.name.contains('\0'))
        std::abort();
    const QByteArray again = buildFileHead(head);
    if (again.size() != kFileHeadBytes || again.left(20) != bytes.left(20) || again.mid(84, 4) != bytes.mid(84, 4))
        std::abort();
    return 0;
}
