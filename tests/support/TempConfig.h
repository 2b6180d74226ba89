// Points the registry at a fresh, empty configuration folder for the life of the object.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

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

// A file's bytes as they are on disk (the registry file, its temporaries); nothing when it cannot
// be read.
std::optional<QByteArray> ReadRaw(const QString& path);
bool WriteRaw(const QString& path, const QByteArray& bytes);
