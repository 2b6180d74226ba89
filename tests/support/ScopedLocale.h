// Sets the locale variables that choose the language of a first start, for the life of the
// object, and puts the previous values back after.
#pragma once

#include <QByteArray>
#include <array>
#include <optional>

class CScopedLocale {
public:
    // nullptr leaves a variable unset.
    CScopedLocale(const char* lcAll, const char* lcMessages, const char* lang) {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            if (qEnvironmentVariableIsSet(kNames[i])) {
                m_previous[i] = qgetenv(kNames[i]);
            }
        }
        Set(lcAll, lcMessages, lang);
    }
    ~CScopedLocale() {
        for (std::size_t i = 0; i < kNames.size(); ++i) {
            Put(kNames[i], m_previous[i] ? m_previous[i]->constData() : nullptr);
        }
    }
    CScopedLocale(const CScopedLocale&) = delete;
    CScopedLocale& operator=(const CScopedLocale&) = delete;

    void Set(const char* lcAll, const char* lcMessages, const char* lang) {
        Put(kNames[0], lcAll);
        Put(kNames[1], lcMessages);
        Put(kNames[2], lang);
    }

private:
    static constexpr std::array<const char*, 3> kNames = {"LC_ALL", "LC_MESSAGES", "LANG"};

    static void Put(const char* name, const char* value) {
        if (value == nullptr) {
            qunsetenv(name);
        } else {
            qputenv(name, QByteArray(value));
        }
    }

    std::array<std::optional<QByteArray>, 3> m_previous;
};
