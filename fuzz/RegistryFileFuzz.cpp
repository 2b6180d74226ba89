// The registry file is text that people may edit. Whatever the reader takes must write back as
// text that reads as the same contents, and that no longer reads once its last line is cut off.
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool Same(const registry_file::Contents& a, const registry_file::Contents& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        if (left->first != right->first || left->second.size() != right->second.size()) {
            return false;
        }
        auto value = left->second.begin();
        for (const auto& [name, other] : right->second) {
            if (value->first != name || value->second.type != other.type ||
                value->second.bytes != other.bytes) {
                return false;
            }
            ++value;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    registry_file::Contents parsed;
    if (!registry_file::Read(text, &parsed)) {
        return 0;
    }
    const QByteArray formatted = registry_file::Format(parsed);
    registry_file::Contents again;
    if (!registry_file::Read(formatted, &again) || !Same(parsed, again)) {
        std::abort();
    }
    registry_file::Contents cut;
    const qsizetype lastLine = formatted.lastIndexOf('\n', formatted.size() - 2) + 1;
    if (registry_file::Read(formatted.left(lastLine), &cut)) {
        std::abort();
    }
    // The written form is a fixed point.
    if (registry_file::Format(again) != formatted) {
        std::abort();
    }
    return 0;
}
