/*
 * Redirects XDG_CONFIG_HOME to a temporary folder and restores it on destruction; the old value is
 * saved before the redirect. Two helpers read and write files as plain bytes.
 */
#include "support/TempConfig.h"

#include "platform/Registry.h"

#include <QFile>

CTempConfig::CTempConfig()
    : m_previous(qgetenv("XDG_CONFIG_HOME")),
      m_hadPrevious(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    Redirect(m_dir.path());
}

CTempConfig::~CTempConfig() {
    // An unset variable and an empty one both read as an empty array; the flag tells them apart.
    if (m_hadPrevious) {
        qputenv("XDG_CONFIG_HOME", m_previous);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

QString CTempConfig::RegistryFile() const {
    return GetRegistryFilePath();
}

void CTempConfig::Redirect(const QString& folder) {
    qputenv("XDG_CONFIG_HOME", folder.toLocal8Bit());
}

std::optional<QByteArray> ReadRaw(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

bool WriteRaw(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
