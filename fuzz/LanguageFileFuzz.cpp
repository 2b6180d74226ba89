// The language file parser over arbitrary bytes: it must never read past them, and every entry
// it stores must be a whole, non-empty key and translation from one line.
#include "settings/Translation.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    for (int language = 0; language < kLanguageCount; ++language) {
        CTranslationMap dictionary;
        ReadLanguageText(bytes, language, &dictionary);
        if (language == 0 && !dictionary.isEmpty()) {
            std::abort();
        }
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
            if (it.key().isEmpty() || it.value().isEmpty() || it.key().contains(QLatin1Char('"')) ||
                it.key().size() > 2048 || it.value().size() > 2048) {
                std::abort();
            }
        }
    }
    return 0;
}
