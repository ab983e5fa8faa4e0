// Command-line files of any content: the first two bytes choose the device's
// input and output counts. An accepted file keeps every rule, and writing
// its lines back and reading them again gives the same lines.
#include "link/files/CommandLineFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint32 inputs = data[0] % 161, outputs = data[1] % 161;
    const QByteArray contents(reinterpret_cast<const char *>(data + 2), int(size - 2));
    QVector<UserCmdLine> lines;
    if (parseCommandLineFile(contents, inputs, outputs, lines) != CommandLineFileResult::Ok) {
        if (!lines.isEmpty())
            abort();
        return 0;
    }
    if (lines.isEmpty() || lines.size() > kMaxCommandLines)
        abort();
    for (const UserCmdLine &l : lines) {
        const quint32 ports = l.type == 2 ? inputs : outputs;
        if (l.type < 1 || l.type > 3 || l.baud < 1 || l.baud > 5
            || (l.type == 1 ? l.port != 0 : (l.port < 1 || l.port > ports + 1)))
            abort();
    }
    QByteArray written;
    if (!serialiseCommandLineFile(lines, written))
        return 0; // a value holding a lone CR cannot be written back
    QVector<UserCmdLine> again;
    if (parseCommandLineFile(written, inputs, outputs, again) != CommandLineFileResult::Ok || !(again == lines))
        abort();
    return 0;
}
