// Device configuration blocks: any non-empty block up to 1 MiB is taken byte
// for byte and written back unchanged; nothing else is taken.
#include "link/files/DeviceConfigFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char *>(data), int(size));
    QByteArray block("before");
    const DeviceConfigFileResult r = parseDeviceConfigFile(contents, block);
    const bool fits = size > 0 && qint64(size) <= kMaxDeviceConfigFileBytes;
    if ((r == DeviceConfigFileResult::Ok) != fits || block != (fits ? contents : QByteArray("before")))
        abort();
    QByteArray out;
    if (serialiseDeviceConfigFile(contents, out) != fits || (fits && out != contents))
        abort();
    return 0;
}
