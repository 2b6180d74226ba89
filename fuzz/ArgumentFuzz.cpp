// The texts a user types that become numbers: a server's port (the address book, the probe's
// --port) and the probe's --archive day. Whatever is taken must mean what it says.
#include "addressbook/ServerPort.h"
#include "probe/ProbeDay.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void CheckPort(const QString& text) {
    std::uint16_t port = 0;
    if (!ParseServerPort(text, &port)) {
        return;
    }
    // Digits only, naming the port within the range.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value != port || port < kMinServerPort || port > kMaxServerPort ||
        text.contains(QLatin1Char('+')) || text.trimmed() != text) {
        std::abort();
    }
}

void CheckDay(const QString& text) {
    FILETIME day = 0;
    if (!ParseProbeDay(text, &day)) {
        return;
    }
    // The first moment of the very day the numbers name.
    SYSTEMTIME fields;
    const QStringList parts = text.split(QLatin1Char('-'));
    if (!FileTimeToSystemTime(day, &fields) || parts.size() != 3 ||
        parts[0].toULongLong() != fields.wYear || parts[1].toULongLong() != fields.wMonth ||
        parts[2].toULongLong() != fields.wDay || fields.wHour != 0 || fields.wMinute != 0 ||
        fields.wSecond != 0 || fields.wMilliseconds != 0) {
        std::abort();
    }
}

}  // namespace

// The first byte chooses the parser; the rest is the text, as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 0) {
        CheckPort(text);
    } else {
        CheckDay(text);
    }
    return 0;
}
