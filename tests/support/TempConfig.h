// Points the registry at a fresh, empty configuration folder for the life of the object.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class CTempConfig {
public:
    CTempConfig();
    ~CTempConfig();
    CTempConfig(const CTempConfig&) = delete;
    CTempConfig& operator=(const CTempConfig&) = delete;

    QString Folder() const { return m_dir.path(); }
    // The registry file inside it.
    QString RegistryFile() const;
    // Points the configuration at another folder (for example one that cannot exist).
    void Redirect(const QString& folder);

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};
