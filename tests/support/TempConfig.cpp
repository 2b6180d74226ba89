#include "support/TempConfig.h"

#include "platform/Registry.h"

CTempConfig::CTempConfig()
    : m_previous(qgetenv("XDG_CONFIG_HOME")),
      m_hadPrevious(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    Redirect(m_dir.path());
}

CTempConfig::~CTempConfig() {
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
